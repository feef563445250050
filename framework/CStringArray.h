/*
 * Keeps strings in a vector and checks each index before use, so a wrong one throws instead of
 * reading outside the array.
 */
#pragma once

#include "framework/CString.h"
#include "framework/Exceptions.h"

#include <climits>
#include <vector>

// An ordered, growable array of CString with int indexes.
class CStringArray {
public:
    int GetSize() const { return static_cast<int>(m_items.size()); }

    // Returns the index of the new element.
    int Add(const CString& item) {
        // Stops before the size would pass what the int indexes can express.
        if (GetSize() == INT_MAX)
            throw CInvalidArgException();
        m_items.push_back(item);
        return GetSize() - 1;
    }

    void RemoveAll() { m_items.clear(); }

    const CString& GetAt(int index) const { return m_items[CheckedIndex(index)]; }
    const CString& operator[](int index) const { return GetAt(index); }

private:
    std::size_t CheckedIndex(int index) const {
        // Tested as int, since a negative index turned into size_t would become a huge one.
        if (index < 0 || index >= GetSize())
            throw CInvalidArgException();
        return static_cast<std::size_t>(index);
    }

    std::vector<CString, ThrowingAllocator<CString>> m_items;
};
