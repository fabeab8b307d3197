// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

// A tiny assertion helper: a failed CHECK prints where and what, marks the
// running case failed and lets it go on; run() prints the tally.
namespace check {

// One registered test: the name printed in the results and the body that run() calls.
struct Case
{
    const char* name;
    std::function<void()> body;
};

// The list lives in a function-local static, so it is built on the first call and the
// registrations made during static initialization always find it ready. Within one file, cases run
// in the order they are defined.
inline std::vector<Case>& cases()
{
    static std::vector<Case> all;
    return all;
}

// Shared by fail() and run(): run() clears it before each case and reads it afterwards, so a
// failure is counted against whichever case is running.
inline bool& currentFailed()
{
    static bool failed = false;
    return failed;
}

struct Register
{
    // TEST_CASE builds one of these at namespace scope, so each case is appended before main runs.
    Register(const char* name, std::function<void()> body)
    {
        cases().push_back({name, std::move(body)});
    }
};

inline std::string narrow(const std::wstring& s)
{
    std::string out;
    for (const wchar_t c : s)
        out += (c >= 0x20 && c < 0x7f) ? static_cast<char>(c) : '?';
    return out;
}

// Never throws, so the case carries on after a failed check and may report several failures.
inline void fail(const char* file, int line, const std::string& what)
{
    std::printf("  FAIL %s:%d: %s\n", file, line, what.c_str());
    currentFailed() = true;
}

// Returns 0 only when every case passed, which lets main hand it straight back as the process exit
// code.
inline int run()
{
    int passed = 0;
    int failed = 0;
    for (const Case& c : cases()) {
        currentFailed() = false;
        try {
            c.body();
        } catch (const std::exception& e) {
            fail(c.name, 0, std::string("exception: ") + e.what());
        } catch (...) {
            fail(c.name, 0, "unknown exception");
        }
        std::printf("%s %s\n", currentFailed() ? "FAIL" : "PASS", c.name);
        // The ternary picks which counter to increment.
        ++(currentFailed() ? failed : passed);
    }
    std::printf("windows: %d passed, %d failed\n", passed, failed);
    std::fflush(stdout);
    return failed == 0 ? 0 : 1;
}

} // namespace check

// The two-step paste lets __LINE__ expand first, giving names such as test_42 rather than
// test___LINE__.
#define CHECK_CONCAT2(a, b) a##b
#define CHECK_CONCAT(a, b) CHECK_CONCAT2(a, b)
// Declares a static function named after the line, registers it, then repeats the declaration so
// the braces that follow the macro become its body. Two cases on one line would clash.
#define TEST_CASE(name)                                                                            \
    static void CHECK_CONCAT(test_, __LINE__)();                                                   \
    static const check::Register CHECK_CONCAT(reg_, __LINE__)(name,                                \
                                                              CHECK_CONCAT(test_, __LINE__));      \
    static void CHECK_CONCAT(test_, __LINE__)()

// The do/while(false) wrapper makes the macro a single statement, so it works inside an if/else
// without braces.
#define CHECK(condition)                                                                           \
    do {                                                                                           \
        if (!(condition))                                                                          \
            check::fail(__FILE__, __LINE__, #condition);                                           \
    } while (false)

// For wide strings: shows both sides when they differ.
#define CHECK_EQ_W(actual, expected)                                                               \
    do {                                                                                           \
        const std::wstring a_ = (actual);                                                          \
        const std::wstring e_ = (expected);                                                        \
        if (a_ != e_)                                                                              \
            check::fail(__FILE__, __LINE__,                                                        \
                        std::string(#actual) + " is \"" + check::narrow(a_) + "\", expected \"" +  \
                            check::narrow(e_) + "\"");                                             \
    } while (false)
