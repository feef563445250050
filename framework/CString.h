#pragma once

#include "framework/Exceptions.h"

#include <cstddef>
#include <cstdlib>
#include <limits>
#include <string>

// Allocates with malloc so that running out of memory surfaces as CMemoryException rather than
// std::bad_alloc, which callers of the framework types never expect.
template <class T> class ThrowingAllocator {
public:
    using value_type = T;

    ThrowingAllocator() noexcept = default;
    template <class U> ThrowingAllocator(const ThrowingAllocator<U>&) noexcept {}

    T* allocate(std::size_t count) {
        if (count > std::numeric_limits<std::size_t>::max() / sizeof(T))
            throw CMemoryException();
        // malloc(0) may legitimately return null; never report that as a failure.
        void* memory = std::malloc(count == 0 ? 1 : count * sizeof(T));
        if (memory == nullptr)
            throw CMemoryException();
        return static_cast<T*>(memory);
    }

    void deallocate(T* memory, std::size_t) noexcept { std::free(memory); }

    template <class U> bool operator==(const ThrowingAllocator<U>&) const noexcept { return true; }
    template <class U> bool operator!=(const ThrowingAllocator<U>&) const noexcept { return false; }
};

// A byte string in the process ANSI code page. Lengths and positions are byte counts; the
// terminating zero is not part of the string. Every const char* parameter accepts nullptr as "".
class CString {
public:
    CString() = default;
    CString(const char* text);
    // Copies exactly length bytes, zeros included.
    CString(const char* text, int length);

    CString& operator=(const char* text);

    int GetLength() const { return static_cast<int>(m_data.size()); }
    bool IsEmpty() const { return m_data.empty(); }

    operator const char*() const { return m_data.c_str(); }
    const char* GetString() const { return m_data.c_str(); }

    char GetAt(int index) const;
    char operator[](int index) const { return GetAt(index); }

    CString& operator+=(const CString& text);
    CString& operator+=(const char* text);
    CString& operator+=(char ch);

    // The first match that begins at a character start per IsLeadByte, so a trail byte never
    // begins one; -1 when there is none.
    int Find(const char* text) const;
    // The last single-byte character ch, never a trail byte; -1 when there is none.
    int ReverseFind(char ch) const;

    // Byte counts, clamped into the string; they may split a double-byte character.
    CString Left(int count) const;
    CString Mid(int first) const;
    CString Mid(int first, int count) const;

    // Returns the new length.
    int Insert(int index, char ch);

    // Replaces non-overlapping occurrences left to right without searching the inserted text
    // again. Returns the number of replacements.
    int Replace(const char* oldText, const char* newText);

    // Until ReleaseBuffer the length spans the whole buffer (at least minBufferLength bytes plus a
    // terminator); bytes beyond the old length start as zero.
    char* GetBuffer(int minBufferLength);
    // -1 takes the length up to the first zero byte in the buffer.
    void ReleaseBuffer(int newLength = -1);

private:
    using Storage = std::basic_string<char, std::char_traits<char>, ThrowingAllocator<char>>;

    void Append(const char* text, int length);

    Storage m_data;
};

CString operator+(const CString& left, const CString& right);
CString operator+(const CString& left, const char* right);
// Through operator const char*, these would compile as pointer arithmetic.
CString operator+(const CString& left, char right) = delete;
CString operator+(char left, const CString& right) = delete;

// Byte equality; no case folding.
bool operator==(const CString& left, const CString& right);
bool operator==(const CString& left, const char* right);
bool operator!=(const CString& left, const char* right);
