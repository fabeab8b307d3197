// SPDX-License-Identifier: GPL-3.0-or-later
// The Windows-only platform code, run under Wine in a private prefix.
#include "Check.h"

#include "platform/win/ReplaceFile.h"
#include "platform/win/TxtAssociation.h"
#include "platform/win/Win32Registry.h"
#include "platform/win/WinPlatform.h"

#include <windows.h>

#include <algorithm>
#include <cwctype>
#include <map>
#include <optional>
#include <string>
#include <vector>

using platform::win::NamedMutex;
using platform::win::Registry;
using platform::win::RegistryError;
using platform::win::Win32Registry;

namespace {

// Lower-cases each character, so that registry paths, which compare without regard to case, can be
// matched as map keys.
std::wstring lower(std::wstring s)
{
    std::transform(s.begin(), s.end(), s.begin(), [](wchar_t c) { return std::towlower(c); });
    return s;
}

// An in-memory registry of default values that logs every call and can be told
// to refuse the n-th one.
class FakeRegistry final : public Registry
{
public:
    // Only the key paths are lower-cased; the values are stored as written, so a class name in
    // different case still counts as different.
    std::map<std::wstring, std::wstring> defaults; // lower-case key path -> default value
    // One entry per call, in order, including each close.
    std::vector<std::wstring> log;
    // Counted over log entries, close entries included, so index 3 in the takeover sequence is the
    // first close.
    std::optional<std::size_t> refuseCall; // index into the calls, counted from 0

    // A name without a leading backslash is relative to the open key: opening "NoteloomFile" and
    // then "DefaultIcon" gives "NoteloomFile\DefaultIcon". A leading backslash starts again from
    // the root.
    bool openKey(std::wstring_view key, bool canCreate) override
    {
        std::wstring name(key);
        std::wstring path = m_open;
        if (!name.empty() && name.front() == L'\\') {
            path.clear();
            name.erase(0, 1);
        }
        path = path.empty() ? name : path + L"\\" + name;
        // A refused open leaves the previous key open.
        if (refused(L"open " + path + (canCreate ? L" (create)" : L"")))
            return false;
        m_open = path;
        return true;
    }
    // Only default values are modelled, so the value name is ignored. A key with no entry reads as
    // an empty string, the same as a missing .txt key.
    std::wstring readString(std::wstring_view name) override
    {
        if (refused(L"read " + m_open))
            throw RegistryError("refused");
        (void)name;
        const auto it = defaults.find(lower(m_open));
        return it == defaults.end() ? std::wstring() : it->second;
    }
    // Writes to a named value are logged, but only default-value writes are stored.
    void writeString(std::wstring_view name, std::wstring_view value) override
    {
        if (refused(L"write " + m_open + L" = " + std::wstring(value)))
            throw RegistryError("refused");
        if (name.empty())
            defaults[lower(m_open)] = std::wstring(value);
    }
    // Logged directly rather than through refused(), so closing can never be refused. It drops
    // back to the root.
    void closeKey() override
    {
        log.push_back(L"close");
        m_open.clear();
    }

private:
    // Logs before it decides, so a refused call is always the last entry it adds, and log.size() -
    // 1 is that call's index.
    bool refused(const std::wstring& call)
    {
        log.push_back(call);
        return refuseCall && *refuseCall == log.size() - 1;
    }

    std::wstring m_open;
};

// The expected icon value is this path followed by ",0".
const std::wstring Program = L"C:\\Program Files\\Noteloom\\noteloom.exe";
const std::wstring Command = L"\"C:\\Program Files\\Noteloom\\noteloom.exe\" \"%1\"";

// The calls when ".txt" names another class: the whole sequence.
std::vector<std::wstring> takeOverCalls()
{
    // Expected log for a FakeRegistry whose .txt names another class. The icon comes first, then
    // .txt is read and repointed, then the class texts, the verb and the command are written.
    return {L"open NoteloomFile (create)",
            L"open NoteloomFile\\DefaultIcon (create)",
            L"write NoteloomFile\\DefaultIcon = " + Program + L",0",
            L"close",
            L"open .txt (create)",
            L"read .txt",
            L"write .txt = NoteloomFile",
            L"close",
            L"open NoteloomFile (create)",
            L"write NoteloomFile = Text Document",
            L"open NoteloomFile\\shell (create)",
            L"write NoteloomFile\\shell = open",
            L"open NoteloomFile\\shell\\open (create)",
            L"write NoteloomFile\\shell\\open = &Open",
            L"open NoteloomFile\\shell\\open\\command (create)",
            L"write NoteloomFile\\shell\\open\\command = " + Command,
            L"close"};
}

// Joins the lines with " | " so that a mismatch prints both sequences whole on one line.
std::wstring joined(const std::vector<std::wstring>& lines)
{
    std::wstring out;
    for (const std::wstring& line : lines)
        out += line + L" | ";
    return out;
}

// ---- the real registry, below HKEY_CLASSES_ROOT of the private prefix

std::optional<std::wstring> readDefault(const std::wstring& key)
{
    // The size is given in bytes, as RegGetValueW expects. RRF_RT_REG_SZ accepts string values
    // only, so a DWORD default or a missing key gives nullopt.
    wchar_t buffer[1024];
    DWORD bytes = sizeof buffer;
    if (RegGetValueW(HKEY_CLASSES_ROOT, key.c_str(), nullptr, RRF_RT_REG_SZ, nullptr, buffer,
                     &bytes) != ERROR_SUCCESS)
        return std::nullopt;
    return std::wstring(buffer);
}

std::wstring readDefaultOr(const std::wstring& key, const std::wstring& fallback = L"<none>")
{
    return readDefault(key).value_or(fallback);
}

bool setValue(const std::wstring& key, const wchar_t* name, const std::wstring& value)
{
    // A null name sets the key's default value. The size is in bytes and counts the terminating
    // null.
    return RegSetKeyValueW(HKEY_CLASSES_ROOT, key.c_str(), name, REG_SZ, value.c_str(),
                           static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t))) ==
           ERROR_SUCCESS;
}

// The first call removes the subkeys and values, the second the key itself. Results are ignored,
// so an absent key is fine.
void deleteTree(const std::wstring& key)
{
    RegDeleteTreeW(HKEY_CLASSES_ROOT, key.c_str());
    RegDeleteKeyW(HKEY_CLASSES_ROOT, key.c_str());
}

// Writes under this prefix's HKEY_CLASSES_ROOT, unlike the no-argument overload tested further on.
bool registerAs(const std::wstring& program)
{
    Win32Registry registry(HKEY_CLASSES_ROOT);
    return platform::win::registerTxtAssociation(registry, program);
}

// ---- small files

bool writeFile(const std::wstring& file, const std::string& text)
{
    // CREATE_ALWAYS truncates an existing file, and share mode 0 keeps others out while writing.
    HANDLE h = CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD written = 0;
    const bool ok = h != INVALID_HANDLE_VALUE &&
                    WriteFile(h, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    CloseHandle(h);
    // A short write also counts as failure.
    return ok && written == text.size();
}

std::string readFile(const std::wstring& file)
{
    HANDLE h = CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return "<none>";
    // A single read of at most 256 bytes, enough for the small files written here.
    char buffer[256];
    DWORD got = 0;
    ReadFile(h, buffer, sizeof buffer, &got, nullptr);
    CloseHandle(h);
    return std::string(buffer, got);
}

// ---- a second process, for the mutex and the file lock

const char* const ProbeArgument = "--probe-mutex";
const char* const ProbeLockArgument = "--probe-lock";
const char* const HoldLockArgument = "--hold-lock";

// Starts this program again with `argument`; its exit code says what it saw.
DWORD runAgain(const std::wstring& argument)
{
    // The path is quoted because it may contain spaces. CreateProcessW may modify the command
    // line, hence the non-const string's data().
    std::wstring commandLine = L"\"" + platform::win::programPath() + L"\" " + argument;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    // 99 (could not start) and 98 (no exit code) are kept apart from the child's own results 0, 1
    // and 2.
    if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process))
        return 99;
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 98;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return code;
}

// 1 when the child found SINGLE.MUTEX already existing, 0 when the child created it.
DWORD probeMutexInAnotherProcess()
{
    return runAgain(L"--probe-mutex");
}

// The lock file both processes use, in a folder with non-ASCII letters.
std::wstring lockPath()
{
    // Built from the temp folder on every call, so the parent, the child processes and the helper
    // thread all get the same path.
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    return std::wstring(temp) + L"n\u00f6teloom-\u0436.ini.lock";
}

// 1 when another process holds the lock on lockPath(), 0 when it is free.
DWORD probeLockInAnotherProcess()
{
    return runAgain(L"--probe-lock");
}

} // namespace

// ---------------------------------------------------------------- the sequence

TEST_CASE("takes over .txt from another class: every entry, in order")
{
    // ".txt" names "txtfile", so the whole takeover is expected, ending with .txt pointing at the
    // class.
    FakeRegistry registry;
    registry.defaults[L".txt"] = L"txtfile";
    CHECK(platform::win::registerTxtAssociation(registry, Program));
    CHECK_EQ_W(joined(registry.log), joined(takeOverCalls()));
    CHECK_EQ_W(registry.defaults[L".txt"], L"NoteloomFile");
}

// With no entry at all, reading .txt yields an empty string, and the same full sequence follows.
TEST_CASE("a missing .txt key counts as another class")
{
    FakeRegistry registry;
    CHECK(platform::win::registerTxtAssociation(registry, Program));
    CHECK_EQ_W(joined(registry.log), joined(takeOverCalls()));
}

// Only the icon and the command are rewritten. After the read of .txt comes a close with no write,
// and the class and verb texts are never touched.
TEST_CASE("when .txt is ours: the icon and the command follow the program, nothing else")
{
    FakeRegistry registry;
    registry.defaults[L".txt"] = L"NoteloomFile";
    const std::wstring moved = L"D:\\New Place\\noteloom.exe";
    CHECK(platform::win::registerTxtAssociation(registry, moved));
    CHECK_EQ_W(joined(registry.log),
               joined({L"open NoteloomFile (create)", L"open NoteloomFile\\DefaultIcon (create)",
                       L"write NoteloomFile\\DefaultIcon = " + moved + L",0", L"close",
                       L"open .txt (create)", L"read .txt", L"close",
                       L"open NoteloomFile\\shell\\open\\command (create)",
                       L"write NoteloomFile\\shell\\open\\command = \"" + moved + L"\" \"%1\"",
                       L"close"}));
}

// The fake keeps values in their own case, so "noteloomfile" differs from "NoteloomFile" and the
// full takeover follows.
TEST_CASE("the class name is compared exactly")
{
    FakeRegistry registry;
    registry.defaults[L".txt"] = L"noteloomfile";
    CHECK(platform::win::registerTxtAssociation(registry, Program));
    CHECK_EQ_W(joined(registry.log), joined(takeOverCalls()));
}

// Each non-close step is refused in turn. The call must return false without throwing, and the log
// must stop at the refused entry, with not even a close after it. Refusing 5 ("read .txt") expects
// entries 0 through 5.
TEST_CASE("a refused call anywhere ends the sequence there, silently")
{
    const std::vector<std::wstring> full = takeOverCalls();
    for (std::size_t refuse = 0; refuse < full.size(); ++refuse) {
        if (full[refuse] == L"close")
            continue; // closing cannot fail
        FakeRegistry registry;
        registry.defaults[L".txt"] = L"txtfile";
        registry.refuseCall = refuse;
        bool result = true;
        try {
            result = platform::win::registerTxtAssociation(registry, Program);
        } catch (...) {
            check::fail(__FILE__, __LINE__, "an exception escaped");
        }
        CHECK(!result);
        // Plus one because the refused call is itself logged.
        const std::vector<std::wstring> expected(full.begin(),
                                                 full.begin() + static_cast<long>(refuse) + 1);
        CHECK_EQ_W(joined(registry.log), joined(expected));
    }
}

// Both the program and %1 are quoted, so paths with spaces reach the program as single arguments.
TEST_CASE("the open command quotes the program path")
{
    CHECK_EQ_W(platform::win::openCommand(L"C:\\Program Files\\N\\noteloom.exe"),
               L"\"C:\\Program Files\\N\\noteloom.exe\" \"%1\"");
}

// ---------------------------------------------------------------- the real registry

TEST_CASE("real registry: a first start takes .txt and writes every entry")
{
    // The class is removed first so every key is created fresh. Content Type is an extra value
    // that must survive.
    deleteTree(L"NoteloomFile");
    CHECK(setValue(L".txt", nullptr, L"txtfile"));
    CHECK(setValue(L".txt", L"Content Type", L"text/plain"));
    CHECK(registerAs(Program));
    CHECK_EQ_W(readDefaultOr(L".txt"), L"NoteloomFile");
    CHECK_EQ_W(readDefaultOr(L"NoteloomFile"), L"Text Document");
    CHECK_EQ_W(readDefaultOr(L"NoteloomFile\\DefaultIcon"), Program + L",0");
    CHECK_EQ_W(readDefaultOr(L"NoteloomFile\\shell"), L"open");
    CHECK_EQ_W(readDefaultOr(L"NoteloomFile\\shell\\open"), L"&Open");
    CHECK_EQ_W(readDefaultOr(L"NoteloomFile\\shell\\open\\command"), Command);
    // Other values of the keys are not touched.
    wchar_t buffer[64];
    // The byte size of a 64-character buffer.
    DWORD bytes = sizeof buffer;
    CHECK(RegGetValueW(HKEY_CLASSES_ROOT, L".txt", L"Content Type", RRF_RT_REG_SZ, nullptr, buffer,
                       &bytes) == ERROR_SUCCESS);
    CHECK_EQ_W(std::wstring(buffer), L"text/plain");
}

TEST_CASE("real registry: another program took .txt: taken back without asking")
{
    // Registers, then overwrites .txt and the command as another program would. A second
    // registration restores both.
    CHECK(registerAs(Program));
    CHECK(setValue(L".txt", nullptr, L"OtherEditor.Document"));
    CHECK(setValue(L"NoteloomFile\\shell\\open\\command", nullptr, L"other.exe %1"));
    CHECK(registerAs(Program));
    CHECK_EQ_W(readDefaultOr(L".txt"), L"NoteloomFile");
    CHECK_EQ_W(readDefaultOr(L"NoteloomFile\\shell\\open\\command"), Command);
}

// When .txt is already ours, text the user changed in the class and the verb label stays, while
// the icon and the command move with the program.
TEST_CASE("real registry: already ours: the class's own texts stay, the paths follow")
{
    CHECK(registerAs(Program));
    CHECK(setValue(L"NoteloomFile", nullptr, L"Renamed by the user"));
    CHECK(setValue(L"NoteloomFile\\shell\\open", nullptr, L"&Edit"));
    const std::wstring moved = L"C:\\Tools\\noteloom.exe";
    CHECK(registerAs(moved));
    CHECK_EQ_W(readDefaultOr(L"NoteloomFile"), L"Renamed by the user");
    CHECK_EQ_W(readDefaultOr(L"NoteloomFile\\shell\\open"), L"&Edit");
    CHECK_EQ_W(readDefaultOr(L"NoteloomFile\\DefaultIcon"), moved + L",0");
    CHECK_EQ_W(readDefaultOr(L"NoteloomFile\\shell\\open\\command"),
               L"\"C:\\Tools\\noteloom.exe\" \"%1\"");
}

// A .txt default that is not a string makes the read fail. The icon, written before the read,
// stays, the command is never written, and the DWORD is left as it was.
TEST_CASE("real registry: a .txt default that is not a string stops after the icon")
{
    deleteTree(L"NoteloomFile");
    const DWORD number = 7;
    CHECK(RegSetKeyValueW(HKEY_CLASSES_ROOT, L".txt", nullptr, REG_DWORD, &number, sizeof number) ==
          ERROR_SUCCESS);
    CHECK(!registerAs(Program));
    CHECK_EQ_W(readDefaultOr(L"NoteloomFile\\DefaultIcon"), Program + L",0");
    CHECK(!readDefault(L"NoteloomFile\\shell\\open\\command"));
    DWORD type = 0;
    // RRF_RT_ANY with no buffer only asks for the type.
    CHECK(RegGetValueW(HKEY_CLASSES_ROOT, L".txt", nullptr, RRF_RT_ANY, &type, nullptr, nullptr) ==
              ERROR_SUCCESS &&
          type == REG_DWORD);
    // Restores a string default so the cases after this one start from a readable .txt.
    CHECK(setValue(L".txt", nullptr, L"txtfile"));
}

TEST_CASE("real registry: keys that cannot be created change nothing and throw nothing")
{
    // Below a volatile key only volatile keys may be made, so every creation fails.
    HKEY root = nullptr;
    CHECK(RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\NoteloomVolatile", 0, nullptr,
                          REG_OPTION_VOLATILE, KEY_ALL_ACCESS, nullptr, &root,
                          nullptr) == ERROR_SUCCESS);
    {
        // Scoped so the wrapper is gone before the root is inspected and closed.
        Win32Registry registry(root);
        CHECK(!platform::win::registerTxtAssociation(registry, Program));
    }
    // Starting from 99 ensures a failed query cannot pass by chance.
    DWORD subkeys = 99;
    DWORD values = 99;
    CHECK(RegQueryInfoKeyW(root, nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, &values,
                           nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS);
    CHECK(subkeys == 0 && values == 0);
    RegCloseKey(root);
}

// A handle value that names no open key; registration must return false rather than throw.
TEST_CASE("real registry: a root that is no key at all")
{
    Win32Registry registry(reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(0x7ff0)));
    CHECK(!platform::win::registerTxtAssociation(registry, Program));
}

// Opens nest: "NoteloomTest" and then "inner" write into NoteloomTest\inner, while "\NoteloomTest"
// goes back to the root.
TEST_CASE("real registry: relative and absolute key names")
{
    Win32Registry registry(HKEY_CLASSES_ROOT);
    CHECK(registry.openKey(L"NoteloomTest", true));
    CHECK(registry.openKey(L"inner", true));
    registry.writeString(L"", L"relative");
    CHECK(registry.openKey(L"\\NoteloomTest", true));
    registry.writeString(L"", L"absolute");
    CHECK(registry.readString(L"") == L"absolute");
    // A value that does not exist reads as an empty string rather than an error.
    CHECK(registry.readString(L"missing") == L"");
    CHECK(!registry.openKey(L"does\\not\\exist", false));
    registry.closeKey();
    CHECK_EQ_W(readDefaultOr(L"NoteloomTest\\inner"), L"relative");
    deleteTree(L"NoteloomTest");
}

// The no-argument overload uses this program's own path and writes under
// HKEY_CURRENT_USER\Software\Classes, which the lambda below reads directly.
TEST_CASE("real registry: the program's own registration goes to the user's classes")
{
    // What a normal user may write; the machine's classes are left alone.
    deleteTree(L"NoteloomFile");
    CHECK(setValue(L".txt", nullptr, L"txtfile"));
    CHECK(platform::win::registerTxtAssociation());
    const auto user = [](const std::wstring& key) {
        wchar_t buffer[1024];
        DWORD bytes = sizeof buffer;
        const std::wstring path = L"Software\\Classes\\" + key;
        if (RegGetValueW(HKEY_CURRENT_USER, path.c_str(), nullptr, RRF_RT_REG_SZ, nullptr, buffer,
                         &bytes) != ERROR_SUCCESS)
            return std::wstring(L"<none>");
        return std::wstring(buffer);
    };
    const std::wstring program = platform::win::programPath();
    CHECK_EQ_W(user(L".txt"), L"NoteloomFile");
    CHECK_EQ_W(user(L"NoteloomFile"), L"Text Document");
    CHECK_EQ_W(user(L"NoteloomFile\\DefaultIcon"), program + L",0");
    CHECK_EQ_W(user(L"NoteloomFile\\shell"), L"open");
    CHECK_EQ_W(user(L"NoteloomFile\\shell\\open"), L"&Open");
    CHECK_EQ_W(user(L"NoteloomFile\\shell\\open\\command"), L"\"" + program + L"\" \"%1\"");
    HKEY machine = nullptr;
    // ERROR_FILE_NOT_FOUND, not merely a failure, shows the machine-wide key is absent.
    CHECK(RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"Software\\Classes\\NoteloomFile", 0, KEY_READ,
                        &machine) == ERROR_FILE_NOT_FOUND);
    // The next start finds .txt its own among the user's classes.
    CHECK(platform::win::registerTxtAssociation());
    // The second call takes the already-ours path, and the icon still matches.
    CHECK_EQ_W(user(L"NoteloomFile\\DefaultIcon"), program + L",0");
}

// ---------------------------------------------------------------- settings file and program

TEST_CASE("the settings file lies in the user's application data folder")
{
    wchar_t appData[MAX_PATH];
    CHECK(GetEnvironmentVariableW(L"APPDATA", appData, MAX_PATH) > 0);
    CHECK_EQ_W(platform::win::settingsFilePath(),
               std::wstring(appData) + L"\\Noteloom\\Noteloom.ini");
    // Lower-cased because the case of the Windows folder's name may differ.
    CHECK(lower(platform::win::legacySettingsFilePath()) == L"c:\\windows\\noteloom.ini");
}

TEST_CASE("an earlier install's settings file is taken over once and left in place")
{
    // A folder with non-ASCII letters, as a user's name gives one.
    wchar_t temp[MAX_PATH];
    CHECK(GetTempPathW(MAX_PATH, temp) > 0);
    const std::wstring base = std::wstring(temp) + L"n\u00f6tel\u00f8\u00f6m-\u0436";
    const std::wstring legacy = base + L"\\Windows-Noteloom.ini";
    const std::wstring folder = base + L"\\Roaming-\u00e9";
    const std::wstring path = folder + L"\\Noteloom.ini";
    // The files go before the folder, because RemoveDirectoryW removes only an empty folder. The
    // base folder stays until the end.
    const auto clear = [&] {
        DeleteFileW(path.c_str());
        DeleteFileW(legacy.c_str());
        RemoveDirectoryW(folder.c_str());
    };
    CreateDirectoryW(base.c_str(), nullptr);

    // Neither file: nothing is made, the defaults apply.
    clear();
    // False with neither file. The folder may or may not have been made, but no settings file may
    // exist.
    CHECK(!platform::win::adoptLegacySettings(path, legacy));
    CHECK(GetFileAttributesW(folder.c_str()) == INVALID_FILE_ATTRIBUTES ||
          readFile(path) == "<none>");

    // Only the old file: copied, folder made, the old one stays as it was.
    clear();
    CHECK(writeFile(legacy, "[Options]\r\nWordWrap=1\r\n"));
    // True once the copy is made. The new folder is created on the way, and the old file is not
    // moved.
    CHECK(platform::win::adoptLegacySettings(path, legacy));
    CHECK(readFile(path) == "[Options]\r\nWordWrap=1\r\n");
    CHECK(readFile(legacy) == "[Options]\r\nWordWrap=1\r\n");

    // The new file exists: never overwritten by the old one.
    CHECK(writeFile(path, "[Options]\r\nWordWrap=0\r\n"));
    CHECK(writeFile(legacy, "[Options]\r\nWordWrap=1\r\nNew=1\r\n"));
    CHECK(platform::win::adoptLegacySettings(path, legacy));
    CHECK(readFile(path) == "[Options]\r\nWordWrap=0\r\n");

    clear();
    // Removed last, after everything inside it.
    RemoveDirectoryW(base.c_str());
}

TEST_CASE("the program path is this program file")
{
    const std::wstring path = platform::win::programPath();
    // An absolute path with a drive letter, such as "C:\...".
    CHECK(path.size() > 3 && path[1] == L':' && path[2] == L'\\');
    CHECK(lower(path).ends_with(L"\\tst_windows.exe"));
}

// ---------------------------------------------------------------- atomic replace

namespace {

// A scratch folder with non-ASCII letters, emptied of the files named here.
struct ReplaceFolder
{
    std::wstring folder;
    std::wstring target;
    // Created if needed and cleared of leftovers from an earlier run before each case.
    ReplaceFolder()
    {
        wchar_t temp[MAX_PATH];
        GetTempPathW(MAX_PATH, temp);
        folder = std::wstring(temp) + L"r\u00e9place-\u0436";
        CreateDirectoryW(folder.c_str(), nullptr);
        target = folder + L"\\n\u00f6te.txt";
        clear();
    }
    ~ReplaceFolder()
    {
        clear();
        RemoveDirectoryW(folder.c_str());
    }
    void clear()
    {
        for (const std::wstring& name : entries()) {
            const std::wstring path = folder + L"\\" + name;
            // Attributes are reset first, because DeleteFileW refuses read-only files.
            SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
            DeleteFileW(path.c_str());
        }
    }
    // Lists every name except "." and "..", so a temporary file beside the target is counted too.
    std::vector<std::wstring> entries() const
    {
        std::vector<std::wstring> names;
        WIN32_FIND_DATAW found;
        HANDLE h = FindFirstFileW((folder + L"\\*").c_str(), &found);
        if (h == INVALID_HANDLE_VALUE)
            return names;
        do {
            const std::wstring name = found.cFileName;
            if (name != L"." && name != L"..")
                names.push_back(name);
        } while (FindNextFileW(h, &found));
        FindClose(h);
        return names;
    }
    bool write(const std::string& text) const { return writeFile(target, text); }
    std::string read() const { return readFile(target); }
};

// The target only changes at commit, as the cases below check.
void replaceWith(const std::wstring& target, const std::string& text)
{
    platform::win::FileReplacer replacer(target);
    replacer.write(text.data(), text.size());
    replacer.commit();
}

} // namespace

// One entry shows that no temporary file is left behind, and the result is not hidden.
TEST_CASE("replace: a new file appears whole, and nothing else stays")
{
    ReplaceFolder scratch;
    replaceWith(scratch.target, "line\r\nline\r\n");
    CHECK(scratch.read() == "line\r\nline\r\n");
    CHECK(scratch.entries().size() == 1);
    CHECK((GetFileAttributesW(scratch.target.c_str()) & FILE_ATTRIBUTE_HIDDEN) == 0);
}

// The file is hidden before the replacement; the hidden flag must still be set afterwards.
TEST_CASE("replace: an existing file keeps its attributes")
{
    ReplaceFolder scratch;
    CHECK(scratch.write("old"));
    CHECK(SetFileAttributesW(scratch.target.c_str(), FILE_ATTRIBUTE_HIDDEN));
    replaceWith(scratch.target, "new text");
    CHECK(scratch.read() == "new text");
    CHECK(scratch.entries().size() == 1);
    WIN32_FILE_ATTRIBUTE_DATA data{};
    CHECK(GetFileAttributesExW(scratch.target.c_str(), GetFileExInfoStandard, &data));
    // (Wine on Linux keeps no settable creation time, so that is not checked here.)
    CHECK((data.dwFileAttributes & FILE_ATTRIBUTE_HIDDEN) != 0);
}

// While writing, a second file sits beside the target. Destroying the replacer without commit
// removes it and leaves the old text.
TEST_CASE("replace: no commit, or a refused one, leaves the old file and no other")
{
    ReplaceFolder scratch;
    CHECK(scratch.write("old"));
    {
        platform::win::FileReplacer replacer(scratch.target);
        replacer.write("new", 3);
        // The second entry is the replacer's working file.
        CHECK(scratch.entries().size() == 2);
    }
    CHECK(scratch.read() == "old");
    CHECK(scratch.entries().size() == 1);

    // Someone holds the file open without letting it be replaced.
    HANDLE holder = CreateFileW(scratch.target.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                OPEN_EXISTING, 0, nullptr);
    // This handle shares read access only, which keeps the target from being replaced until it is
    // closed.
    CHECK(holder != INVALID_HANDLE_VALUE);
    bool threw = false;
    try {
        replaceWith(scratch.target, "new");
    } catch (const platform::win::SaveError& e) {
        threw = std::string(e.what()).size() > 0;
    }
    CloseHandle(holder);
    CHECK(threw);
    CHECK(scratch.read() == "old");
    CHECK(scratch.entries().size() == 1);
}

TEST_CASE("replace: a folder that does not exist is an error at once")
{
    bool threw = false;
    try {
        // The constructor itself throws, before anything is written.
        platform::win::FileReplacer replacer(L"C:\\no such folder\\x.txt");
    } catch (const platform::win::SaveError&) {
        threw = true;
    }
    CHECK(threw);
}

// ---------------------------------------------------------------- the settings file's lock

TEST_CASE("file lock: excludes other processes while held, and is made when missing")
{
    // Deleted first, so FileLock has to create the file.
    DeleteFileW(lockPath().c_str());
    CHECK(probeLockInAnotherProcess() == 0);
    {
        platform::win::FileLock lock(lockPath());
        CHECK(lock.isLocked());
        CHECK(GetFileAttributesW(lockPath().c_str()) != INVALID_FILE_ATTRIBUTES);
        // The child's LockFileEx with LOCKFILE_FAIL_IMMEDIATELY fails while this lock is held, so
        // it exits with 1.
        CHECK(probeLockInAnotherProcess() == 1);
    }
    CHECK(probeLockInAnotherProcess() == 0);
}

// The main thread holds the lock, sleeps 300 ms, notes 1 and then releases. The thread notes 2
// only after its own FileLock returns, so the order {1, 2} shows that it waited. -2 means its lock
// failed.
TEST_CASE("file lock: a second holder waits for the first")
{
    struct Shared
    {
        std::vector<int> order;
        CRITICAL_SECTION guard;
    } shared;
    InitializeCriticalSection(&shared.guard);
    const auto note = [&](int step) {
        EnterCriticalSection(&shared.guard);
        shared.order.push_back(step);
        LeaveCriticalSection(&shared.guard);
    };
    HANDLE thread = nullptr;
    {
        platform::win::FileLock first(lockPath());
        CHECK(first.isLocked());
        struct Start
        {
            decltype(note)* note;
        } start{&note};
        // The lambda captures nothing, so it converts to a thread function; the note callback
        // arrives through the Start pointer.
        thread = CreateThread(
            nullptr, 0,
            [](void* p) -> DWORD {
                platform::win::FileLock second(lockPath());
                (*static_cast<Start*>(p)->note)(second.isLocked() ? 2 : -2);
                return 0;
            },
            &start, 0, nullptr);
        // Gives the thread time to reach its FileLock and block.
        Sleep(300);
        note(1);
    }
    // Waiting on the thread before cleanup keeps the critical section alive while the thread may
    // still use it.
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
    DeleteCriticalSection(&shared.guard);
    CHECK(shared.order == std::vector<int>({1, 2}));
}

// The child takes the lock and exits through ExitProcess without releasing it; the system drops
// it, so the probe then finds the file free.
TEST_CASE("file lock: a process that dies gives it up")
{
    CHECK(runAgain(L"--hold-lock") == 0);
    CHECK(probeLockInAnotherProcess() == 0);
    DeleteFileW(lockPath().c_str());
}

// ---------------------------------------------------------------- the named mutex

TEST_CASE("SINGLE.MUTEX: a second creation sees it exist, in this process and another")
{
    // No instance exists yet: the child creates the mutex and exits with 0.
    CHECK(probeMutexInAnotherProcess() == 0);
    {
        NamedMutex first;
        CHECK(!first.alreadyExisted());
        CHECK(probeMutexInAnotherProcess() == 1);
        {
            NamedMutex second;
            CHECK(second.alreadyExisted());
            // Cleared so a stale error cannot pass for ERROR_ALREADY_EXISTS.
            SetLastError(0);
            HANDLE raw = CreateMutexW(nullptr, TRUE, L"SINGLE.MUTEX");
            CHECK(raw != nullptr && GetLastError() == ERROR_ALREADY_EXISTS);
            CloseHandle(raw);
        }
        CHECK(probeMutexInAnotherProcess() == 1);
        // A second release is deliberate; afterwards the mutex must be gone once first is
        // destroyed.
        first.release();
        first.release();
    }
    CHECK(probeMutexInAnotherProcess() == 0);
}

// Relies on the probe child having exited while owning the mutex, so the creation here is new.
TEST_CASE("SINGLE.MUTEX: a process that dies gives it up")
{
    // The probe process ends holding it; the system releases and destroys it.
    CHECK(probeMutexInAnotherProcess() == 0);
    NamedMutex after;
    CHECK(!after.alreadyExisted());
}

// An argument picks a child mode that exits with a code the parent reads. ExitProcess skips
// destructors, so the lock or mutex is never released by code, as after a crash.
int main(int argc, char** argv)
{
    if (argc > 1 && std::string(argv[1]) == ProbeLockArgument) {
        HANDLE h = CreateFileW(lockPath().c_str(), GENERIC_READ | GENERIC_WRITE,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                               OPEN_ALWAYS, 0, nullptr);
        OVERLAPPED whole{};
        // Locks the whole file, from offset 0 with the largest length, and fails at once when
        // another process holds it.
        const bool free = h != INVALID_HANDLE_VALUE &&
                          LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0,
                                     MAXDWORD, MAXDWORD, &whole);
        // 2 when the file cannot be opened, 1 when the lock is held elsewhere, 0 when it is free.
        ExitProcess(h == INVALID_HANDLE_VALUE ? 2 : free ? 0 : 1);
    }
    if (argc > 1 && std::string(argv[1]) == HoldLockArgument) {
        // Dies holding it, as a crashed writer would.
        platform::win::FileLock lock(lockPath());
        // 0 when this child got the lock before dying with it.
        ExitProcess(lock.isLocked() ? 0 : 1);
    }
    if (argc > 1 && std::string(argv[1]) == ProbeArgument) {
        // Exits without releasing, as a crashed instance would.
        NamedMutex mutex;
        const bool existed = mutex.alreadyExisted();
        ExitProcess(existed ? 1 : 0);
    }
    // With no argument every case runs, and the exit code is 1 if any failed.
    return check::run();
}
