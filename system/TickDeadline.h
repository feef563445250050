#pragma once
// Deadline arithmetic on the 32-bit millisecond tick count, which wraps every
// 49.7 days: comparing elapsed time (unsigned subtraction) stays right across
// the wrap, where comparing against start + duration would end a pump early.

#include <cstdint>

inline bool TickDeadlinePassed(uint32_t start, uint32_t now, uint32_t duration) {
    return static_cast<uint32_t>(now - start) > duration;
}
