// Fuzzing the file-name date parser under the address and undefined-behaviour sanitizers.
//
// Every input is checked against a literal reading of the parser's rules (the name with a
// "." appended, a wrapping 32-bit running number, the C library's iswdigit in the C locale)
// and against the contract on the value passed in. Built as a self-contained randomized run
// with a fixed seed for ctest, or, with WANDELTAG_LIBFUZZER, as a libFuzzer target.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwctype>
#include <random>
#include <string>

#include "core/DateParser.h"

namespace {

bool ReferenceIsDigit(char16_t c)
{
    return std::iswdigit(static_cast<wint_t>(c)) != 0;
}

// The rules read literally, as independent of the parser's own code as possible.
bool ReferenceParse(const std::u16string& name, CDateValue& value)
{
    size_t nLeading = 0;
    while (nLeading < name.size() && ReferenceIsDigit(name[nLeading])) ++nLeading;
    int64_t fields[6] = {};
    auto digits = [&](size_t from, size_t count) {
        int64_t n = 0;
        for (size_t i = from; i < from + count; ++i) n = n * 10 + (name[i] - 48);
        return n;
    };
    if (nLeading == 12) {
        for (int i = 0; i < 6; ++i) fields[i] = digits(2 * i, 2);
    } else if (nLeading == 14) {
        fields[0] = digits(0, 4);
        for (int i = 1; i < 6; ++i) fields[i] = digits(2 + 2 * i, 2);
    } else {
        const std::u16string text = name + u".";
        int32_t nRunning = 0;
        int nStored = 0;
        for (char16_t c : text) {
            if (ReferenceIsDigit(c)) {
                // Two's-complement wrap, done in 64 bits and cut back.
                const int64_t nWide = static_cast<int64_t>(nRunning) * 10 + (c - 48);
                nRunning = static_cast<int32_t>(static_cast<uint32_t>(nWide & 0xFFFFFFFF));
            } else {
                fields[nStored++] = nRunning;
                if (nStored == 6)
                    break;
                nRunning = 0;
            }
        }
        if (nStored < 6)
            return false;
    }
    if (fields[0] < 100)
        fields[0] += 2000;
    SYSTEMTIME st;
    st.wYear = static_cast<uint16_t>(fields[0] & 0xFFFF);
    st.wMonth = static_cast<uint16_t>(fields[1] & 0xFFFF);
    st.wDay = static_cast<uint16_t>(fields[2] & 0xFFFF);
    st.wHour = static_cast<uint16_t>(fields[3] & 0xFFFF);
    st.wMinute = static_cast<uint16_t>(fields[4] & 0xFFFF);
    st.wSecond = static_cast<uint16_t>(fields[5] & 0xFFFF);
    if (value.FromSystemTime(st))
        return true;
    value.SetStatus(CDateValue::invalid);
    return false;
}

[[noreturn]] void Fail(const std::u16string& name, const char* pWhat)
{
    std::fprintf(stderr, "ParseDateFromName: %s for a name of %zu units:", pWhat, name.size());
    for (size_t i = 0; i < name.size() && i < 200; ++i)
        std::fprintf(stderr, " %04X", static_cast<unsigned>(name[i]));
    std::fprintf(stderr, "\n");
    std::abort();
}

void CheckOne(const std::u16string& name)
{
    const CDateValue sentinel(-4242.25, CDateValue::valid);
    CDateValue value = sentinel;
    const bool bOk = ParseDateFromName(name, value);
    CDateValue expected = sentinel;
    const bool bExpected = ReferenceParse(name, expected);

    if (bOk != bExpected)
        Fail(name, "result differs from the rules");
    if (value.GetStatus() != expected.GetStatus())
        Fail(name, "status differs from the rules");
    if (bOk) {
        if (value.GetDayNumber() != expected.GetDayNumber())
            Fail(name, "date differs from the rules");
        const int nYear = value.Year();
        if (!value.IsValid() || nYear < 100 || nYear > 9999)
            Fail(name, "a valid date outside the years 100 to 9999");
    } else if (value.IsValid() && value.GetDayNumber() != sentinel.GetDayNumber()) {
        Fail(name, "a failed parse changed the value without making it invalid");
    }
}

// Random names from the characters that matter: digits, the usual separators, non-ASCII
// letters, digits of other scripts, lone surrogates and NUL.
std::u16string RandomName(std::mt19937& rng)
{
    static const char16_t kAlphabet[] = {
        u'0',   u'1',   u'2',   u'3',   u'4',   u'5',   u'6',   u'7',   u'8',   u'9',
        u'.',   u'_',   u'-',   u' ',   u'j',   u'p',   u'g',   u'h',   u'/',   u'\\',
        u':',   0x00E4, 0x00DF, 0x20AC, 0x0660, 0x0669, 0xFF10, 0xFF19, 0x00B2, 0xD800,
        0xDBFF, 0xDC00, 0xDC80, 0xDCFF, 0xDFFF, 0xFFFF, 0};
    const size_t nAlphabet = sizeof(kAlphabet) / sizeof(kAlphabet[0]);
    std::u16string name;
    switch (rng() % 6) {
        case 0: {  // short mixed names
            const size_t n = rng() % 40;
            for (size_t i = 0; i < n; ++i) name += kAlphabet[rng() % nAlphabet];
            break;
        }
        case 1: {  // digit runs of up to several thousand digits between separators
            const int nRuns = 1 + static_cast<int>(rng() % 8);
            for (int r = 0; r < nRuns; ++r) {
                name.append(rng() % 4 == 0 ? 1 + rng() % 5000 : 1 + rng() % 12,
                            static_cast<char16_t>(u'0' + rng() % 10));
                for (size_t i = 0; i < 10 && name.size() % 3; ++i)
                    name += static_cast<char16_t>(u'0' + rng() % 10);
                if (rng() % 3)
                    name += kAlphabet[10 + rng() % (nAlphabet - 10)];
            }
            break;
        }
        case 2:  // separators only
            name.assign(rng() % 20, kAlphabet[10 + rng() % (nAlphabet - 10)]);
            break;
        case 3: {  // exactly 11 to 15 leading digits, then anything
            const size_t n = 11 + rng() % 5;
            for (size_t i = 0; i < n; ++i) name += static_cast<char16_t>(u'0' + rng() % 10);
            for (size_t i = rng() % 8; i > 0; --i) name += kAlphabet[rng() % nAlphabet];
            break;
        }
        case 4: {  // plausible dates with random field widths
            for (int f = 0; f < 7; ++f) {
                const size_t nDigits = rng() % 7;
                for (size_t i = 0; i < nDigits; ++i)
                    name += static_cast<char16_t>(u'0' + rng() % 10);
                name += kAlphabet[10 + rng() % 4];
            }
            break;
        }
        default: {  // any 16-bit units at all
            const size_t n = rng() % 30;
            for (size_t i = 0; i < n; ++i) name += static_cast<char16_t>(rng() & 0xFFFF);
            break;
        }
    }
    return name;
}

}  // namespace

#ifdef WANDELTAG_LIBFUZZER
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    std::u16string name(nSize / 2, u'\0');
    std::memcpy(name.data(), pData, name.size() * 2);
    CheckOne(name);
    return 0;
}
#else
int main(int argc, char** argv)
{
    // A fixed seed and a bounded run, so a failure repeats and the test stays short.
    const unsigned nSeed =
        argc > 1 ? static_cast<unsigned>(std::strtoul(argv[1], nullptr, 10)) : 20120926u;
    const long nIterations = argc > 2 ? std::strtol(argv[2], nullptr, 10) : 300000;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    std::mt19937 rng(nSeed);

    // Fixed corner cases first.
    for (const std::u16string& name :
         {std::u16string(), std::u16string(1, u'.'), std::u16string(100000, u'9'),
          std::u16string(100000, u'.'), std::u16string(12, u'9'), std::u16string(14, u'0'),
          std::u16string(u"4294967295.4294967295.4294967295.4294967295.4294967295.4294967295"),
          std::u16string(u"2147483647.2147483648.65535.65536.-1.99999999999999999999")})
        CheckOne(name);

    long nDone = 0;
    for (; nDone < nIterations; ++nDone) {
        if (nDone % 1024 == 0 && std::chrono::steady_clock::now() > deadline)
            break;
        CheckOne(RandomName(rng));
    }
    std::printf("ParseDateFuzz: %ld names, seed %u\n", nDone, nSeed);
    return 0;
}
#endif
