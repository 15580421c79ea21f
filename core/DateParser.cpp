// Reading a date and time out of a file name.
#include "core/DateParser.h"

#include <cstddef>
#include <cstdint>

namespace {

// The digits are those of the C library's iswdigit in the C locale: only '0' to '9'. Other
// scripts' digits are separators here; their code minus 48 would be no digit value at all.
inline bool IsDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

inline uint32_t DigitValue(char16_t c)
{
    return static_cast<uint32_t>(c - u'0');
}

// The number formed by n digits at p, all of which are known to be digits.
uint32_t FixedNumber(const char16_t* p, size_t n)
{
    uint32_t nValue = 0;
    for (size_t i = 0; i < n; ++i) nValue = nValue * 10u + DigitValue(p[i]);
    return nValue;
}

}  // namespace

bool ParseDateFromName(std::u16string_view name, CDateValue& value, SYSTEMTIME* pParts)
{
    const char16_t* const p = name.data();
    const size_t nLength = name.size();

    size_t nLeading = 0;
    while (nLeading < nLength && IsDigit(p[nLeading])) ++nLeading;

    // Year, month, day, hour, minute, second. The running number is a 32-bit signed integer
    // that wraps on overflow; it is kept unsigned so the wrap is defined arithmetic.
    uint32_t fields[6];
    if (nLeading == 12) {
        for (size_t i = 0; i < 6; ++i) fields[i] = FixedNumber(p + 2 * i, 2);
    } else if (nLeading == 14) {
        fields[0] = FixedNumber(p, 4);
        for (size_t i = 1; i < 6; ++i) fields[i] = FixedNumber(p + 2 + 2 * i, 2);
    } else {
        // The end of the name acts as one more separator, as if "." were appended, so a
        // name ending in a digit still has its last number ended.
        uint32_t nRunning = 0;
        size_t nStored = 0;
        for (size_t i = 0; i <= nLength; ++i) {
            if (i < nLength && IsDigit(p[i])) {
                nRunning = nRunning * 10u + DigitValue(p[i]);
                continue;
            }
            fields[nStored++] = nRunning;
            if (nStored == 6)
                break;
            nRunning = 0;
        }
        if (nStored < 6)
            return false;
    }

    // Two-digit years mean 2000 to 2099. The comparison is signed, so a number that wrapped
    // to a negative value is moved as well.
    if (static_cast<int32_t>(fields[0]) < 100)
        fields[0] += 2000u;

    SYSTEMTIME st;
    st.wYear = static_cast<uint16_t>(fields[0]);
    st.wMonth = static_cast<uint16_t>(fields[1]);
    st.wDay = static_cast<uint16_t>(fields[2]);
    st.wHour = static_cast<uint16_t>(fields[3]);
    st.wMinute = static_cast<uint16_t>(fields[4]);
    st.wSecond = static_cast<uint16_t>(fields[5]);
    if (value.FromSystemTime(st)) {
        // A valid value is exactly the parts it was made of (FromSystemTime).
        if (pParts) {
            st.wDayOfWeek = 0;
            st.wMilliseconds = 0;
            *pParts = st;
        }
        return true;
    }
    value.SetStatus(CDateValue::invalid);
    return false;
}
