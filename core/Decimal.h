// Decimal numbers in texts: the one reader and the one writer that every part of the program
// uses, each caller adding only its own rule (white space, strictness, range).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// What ReadDecimal found at the start of a text.
struct DecimalPrefix {
    bool bNegative = false;   // a "-" came first
    uint64_t nMagnitude = 0;  // the digits' value, held at the cap once it passes it
    bool bCapped = false;     // the value passed the cap
    size_t nDigits = 0;       // how many digits were read
    size_t nEnd = 0;          // the position after the sign and the digits
};

// Reads an optional sign ("+" or "-", only when bSign) and the decimal digits ("0" to "9")
// that follow. No digits give the magnitude 0 and nDigits 0.
template <typename Char>
DecimalPrefix ReadDecimal(std::basic_string_view<Char> text, uint64_t nCap, bool bSign = true)
{
    DecimalPrefix result;
    size_t i = 0;
    if (bSign && i < text.size() && (text[i] == Char('+') || text[i] == Char('-'))) {
        result.bNegative = text[i] == Char('-');
        ++i;
    }
    for (; i < text.size() && text[i] >= Char('0') && text[i] <= Char('9'); ++i) {
        ++result.nDigits;
        if (result.bCapped)
            continue;
        const uint64_t nDigit = static_cast<uint64_t>(text[i] - Char('0'));
        if (result.nMagnitude > (nCap - nDigit) / 10) {
            result.nMagnitude = nCap;
            result.bCapped = true;
        } else {
            result.nMagnitude = result.nMagnitude * 10 + nDigit;
        }
    }
    result.nEnd = i;
    return result;
}

// The signed value held inside [nMin, nMax] (nMin <= 0 <= nMax). Read with a cap above both
// limits' magnitudes, a value beyond them clamps to the nearer limit.
inline int64_t ClampDecimal(const DecimalPrefix& number, int64_t nMin, int64_t nMax)
{
    if (number.bNegative) {
        const uint64_t nLimit = static_cast<uint64_t>(-(nMin + 1)) + 1;
        return number.nMagnitude >= nLimit ? nMin : -static_cast<int64_t>(number.nMagnitude);
    }
    return number.nMagnitude >= static_cast<uint64_t>(nMax)
               ? nMax
               : static_cast<int64_t>(number.nMagnitude);
}

// Writes n in decimal with at least nMinDigits digits (zeros in front) so that the digits end
// just before pEnd; returns where they begin. The room before pEnd must hold
// max(20, nMinDigits) units.
template <typename Char>
Char* WriteDecimalBackwards(Char* pEnd, uint64_t n, size_t nMinDigits = 1)
{
    Char* p = pEnd;
    do {
        *--p = static_cast<Char>('0' + n % 10);
        n /= 10;
    } while (n != 0);
    while (static_cast<size_t>(pEnd - p) < nMinDigits) *--p = Char('0');
    return p;
}

// Appends n in decimal ("-" before a negative number).
inline void AppendDecimal(std::u16string& out, int64_t n)
{
    char16_t buffer[21];
    // The magnitude as unsigned, so that the most negative value has no overflow.
    const uint64_t u = n < 0 ? 0 - static_cast<uint64_t>(n) : static_cast<uint64_t>(n);
    char16_t* p = WriteDecimalBackwards(buffer + 21, u);
    if (n < 0)
        *--p = u'-';
    out.append(p, buffer + 21);
}
