// SPDX-License-Identifier: GPL-3.0-or-later
#include "TestMain.h"

#include "app/FileAssociation.h"
#include "platform/AtomicFile.h"
#include "platform/IniFile.h"
#include "platform/PlatformError.h"
#include "platform/TextFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <future>
#include <map>
#include <optional>

#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <grp.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

using namespace Qt::StringLiterals;
using platform::AtomicFileWriter;
using platform::PlatformError;
using platform::TextFormat;
using Fault = AtomicFileWriter::Fault;

namespace {

// Every file the program writes goes through the one atomic writer; each case
// here runs once for each of its users, through that user's own API.
enum class User
{
    TextFile,
    Settings,
    Association
};

// The association line expected in mimeapps.list after the save, replacing the vim.desktop line of
// the User::Association writer.
const QByteArray OurLine = QByteArrayLiteral("text/plain=noteloom.desktop");

// What one user writes: `before` is replaced by `after` in <folder>/<fileName>.
struct Writer
{
    // Relative to the folder passed to save.
    QString fileName;
    // Written before the save; after is the exact set of bytes the target must hold once the save
    // succeeds.
    QByteArray before;
    QByteArray after;
    // A file the user keeps beside the target it writes (the settings lock).
    QString companionSuffix;
    // Writes through the user's API; returns its error message, or nothing when it
    // saved. Silent users return an empty message on failure.
    std::function<std::optional<QString>(const QString& folder)> save;
    // What the user reports when the write to target fails.
    std::function<void(const QString& target, const QString& message)> checkRefusal;
};

// large: big enough to cross a 64 KiB file size limit.
Writer writerOf(User user, bool large)
{
    switch (user) {
    case User::TextFile: {
        // Text Windows-1252 cannot hold: the save starts in that encoding, gives up
        // and writes UTF-8 instead, so both of its writers are on the way.
        const QByteArray text =
            large ? QByteArray("new line\n").repeated(200'000) + "☃" : QByteArray("new ☃\n");
        return {u"document.txt"_s,
                "old content\r\n",
                text,
                QString(),
                [text](const QString& folder) -> std::optional<QString> {
                    // The format is checked after the call. A success must leave it at Utf8, and a
                    // failure must leave it at Windows1252. Either wrong outcome comes back as an
                    // error message.
                    TextFormat format{TextFormat::Encoding::Windows1252, false,
                                      TextFormat::LineBreak::LF};
                    try {
                        platform::writeTextFile(folder + u"/document.txt"_s, text, format);
                    } catch (const PlatformError& error) {
                        // A failed save leaves the document's format alone.
                        if (format.encoding != TextFormat::Encoding::Windows1252)
                            return u"format changed: "_s + error.message();
                        return error.message();
                    }
                    if (format.encoding != TextFormat::Encoding::Utf8)
                        return u"saved, but the format does not say UTF-8"_s;
                    return std::nullopt;
                },
                [](const QString& target, const QString& message) {
                    const QString quoted = u'"' + QDir::toNativeSeparators(target) + u'"';
                    // The message must start with 'Cannot save file "<native path>". ', which is
                    // the quoted path plus 19 characters. Requiring more than quoted + 20
                    // characters means at least two characters of reason follow that prefix.
                    QVERIFY2(message.startsWith(u"Cannot save file "_s + quoted + u". "_s) &&
                                 message.size() > quoted.size() + 20,
                             qPrintable(message));
                }};
    }
    case User::Settings: {
        // Large: 200,000 'x' characters, so the written file exceeds 64 KiB.
        const QString value = large ? QString(200'000, u'x') : u"new"_s;
        return {u"settings.ini"_s,
                "[a]\nk=old\n",
                "[a]\nk=" + value.toUtf8() + "\n",
                u".lock"_s,
                [value](const QString& folder) -> std::optional<QString> {
                    try {
                        platform::IniFile(folder + u"/settings.ini"_s)
                            .writeString(u"a"_s, u"k"_s, value);
                    } catch (const PlatformError& error) {
                        return error.message();
                    }
                    return std::nullopt;
                },
                [](const QString& target, const QString& message) {
                    // Settings report exactly this text, with the target as given and not
                    // converted to native separators.
                    QCOMPARE(message, u"Unable to write to "_s + target);
                }};
    }
    case User::Association: {
        // Large: a comment line of about 200,000 bytes, kept in both before and after, so the
        // whole file exceeds 64 KiB.
        const QByteArray comment = large ? "# " + QByteArray(200'000, 'x') + "\n" : QByteArray();
        const QByteArray before = comment + "[Default Applications]\ntext/plain=vim.desktop\n";
        const QByteArray after = comment + "[Default Applications]\n" + OurLine + "\n";
        return {u"mimeapps.list"_s,
                before,
                after,
                QString(),
                [](const QString& folder) -> std::optional<QString> {
                    // makeDefaultHandler reports only success or failure. A failure therefore
                    // becomes an empty message, which is what this user's checkRefusal requires.
                    if (app::association::makeDefaultHandler(folder))
                        return std::nullopt;
                    return QString();
                },
                [](const QString&, const QString& message) { QVERIFY(message.isEmpty()); }};
    }
    }
    // Each case of the switch returns, so control reaches here only with a value outside the
    // enumeration.
    Q_UNREACHABLE();
}

const char* nameOf(User user)
{
    switch (user) {
    case User::TextFile:
        return "text file";
    case User::Settings:
        return "settings";
    case User::Association:
        return "association";
    }
    return "";
}

// Every _data function loops over this list, so each case gets one row per user.
constexpr User Users[] = {User::TextFile, User::Settings, User::Association};

QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray("<cannot read ") + QFile::encodeName(path) + '>';
    return file.readAll();
}

QStringList entries(const QString& folder)
{
    // Hidden and System are included so dot-named temporary files, pipes and links count. Sorting
    // by name keeps comparisons between two listings stable.
    return QDir(folder).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

mode_t fileMode(const QString& path)
{
    struct stat st;
    // Keeps the permission bits together with setuid, setgid and sticky. Returns 0 when stat
    // fails, which matches none of the expected modes.
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
}

bool isRoot()
{
    return ::geteuid() == 0;
}

// Whether this process may write to path (a file) or create files in it (a folder)
// whatever its mode says: root or a capable user, who has nothing refused.
bool writableAnyway(const QString& path)
{
    // Probes by really creating a file rather than reading the mode. For a folder, it creates
    // "probe" inside and removes it again; for a file, it opens the file for writing.
    const QString probe = QFileInfo(path).isDir() ? path + u"/probe"_s : path;
    const int fd = ::open(QFile::encodeName(probe).constData(), O_WRONLY | O_CREAT, 0600);
    if (fd < 0)
        return false;
    ::close(fd);
    if (probe != path)
        QFile::remove(probe);
    return true;
}

// Lowers this process's file size limit, so that writing past it fails as a full disk would.
class FileSizeLimit
{
public:
    // Saves the old limits, then ignores SIGXFSZ so a write past the limit fails with an error
    // instead of killing the test. Only the soft limit is lowered, which lets the destructor raise
    // it back.
    explicit FileSizeLimit(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &m_old);
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_old;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    // Restores the limit and the old signal handler when the scope ends, including early returns
    // from a failed check.
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldHandler);
    }
    // Not copyable, so the old limit and handler are restored exactly once.
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit m_old{};
    void (*m_oldHandler)(int) = nullptr;
};

class InjectedFault
{
public:
    // Sets the writer's process-wide fault. The destructor clears it at the end of the scope so
    // the checks that follow run without it.
    explicit InjectedFault(Fault fault) { AtomicFileWriter::setFaultForTesting(fault); }
    ~InjectedFault() { AtomicFileWriter::setFaultForTesting(Fault::None); }
    InjectedFault(const InjectedFault&) = delete;
    InjectedFault& operator=(const InjectedFault&) = delete;
};

// Where writes in place keep their copies here: a folder of the test's own.
class TestCopies : public platform::SafetyCopyPlace
{
public:
    explicit TestCopies(QString folder) : m_folder(std::move(folder)) {}
    // Numbers copies copy-1, copy-2 and so on within the test's folder, each with a first line
    // "COPY OF <target>".
    Copy newCopy(const QString& target) const override
    {
        return {m_folder + u"/copy-"_s + QString::number(++m_serial),
                "COPY OF " + QFile::encodeName(target) + '\n'};
    }
    QByteArray trailer(qint64 contentBytes) const override
    {
        // For example, 12 content bytes give "\nEND 12\n".
        return "\nEND " + QByteArray::number(contentBytes) + '\n';
    }

private:
    QString m_folder;
    // Mutable so the const newCopy can count, and atomic so concurrent calls still get distinct
    // numbers.
    mutable std::atomic<int> m_serial{0};
};

// Used both as the user id and as the group id in these tests.
constexpr uid_t Nobody = 65534;

// What a save must keep of a file, and what tells a new file from the same one.
struct Identity
{
    // Differs after an atomic replace and stays the same for a save in place.
    ino_t inode = 0;
    // A save must not add or drop names of the file.
    nlink_t links = 0;
    uid_t owner = 0;
    gid_t group = 0;
    mode_t mode = 0;
    // Every extended attribute, the ACL ("system.posix_acl_access") among them.
    std::map<QByteArray, QByteArray> attributes;
};

// Follows symbolic links through stat. A path that cannot be stat'ed gives an all-zero Identity
// with no attributes. Names and values are read into 4096-byte buffers, and a failing call counts
// as no names or an empty value.
Identity identityOf(const QString& path)
{
    const QByteArray native = QFile::encodeName(path);
    Identity id;
    struct stat st;
    if (::stat(native.constData(), &st) != 0)
        return id;
    id.inode = st.st_ino;
    id.links = st.st_nlink;
    id.owner = st.st_uid;
    id.group = st.st_gid;
    id.mode = st.st_mode & 07777;
    char names[4096];
    const ssize_t size = ::listxattr(native.constData(), names, sizeof names);
    // listxattr ends each name with a NUL, so the split leaves an empty last piece, which is
    // skipped.
    for (const QByteArray& name : QByteArray(names, size < 0 ? 0 : size).split('\0')) {
        if (name.isEmpty())
            continue;
        char value[4096];
        const ssize_t got = ::getxattr(native.constData(), name.constData(), value, sizeof value);
        id.attributes[name] = QByteArray(value, got < 0 ? 0 : got);
    }
    return id;
}

// Runs the setfacl tool and reports success. On failure, error gets the command line followed by
// either a hint about the missing package or the tool's stderr, and callers skip the test with
// that text.
bool setfacl(const QStringList& arguments, QString* error)
{
    QProcess process;
    process.start(u"setfacl"_s, arguments);
    if (!process.waitForFinished() || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        *error = u"setfacl "_s + arguments.join(u' ') + u": "_s +
                 (process.error() == QProcess::FailedToStart
                      ? u"not installed (Debian package acl)"_s
                      : QString::fromLocal8Bit(process.readAllStandardError()));
        return false;
    }
    return true;
}

// The outcome of a save made in a child process: its error, or why it could not be tried.
struct ChildSave
{
    // Set when the save failed.
    std::optional<QString> error;
    // Non-empty when the child could not become nobody or could not mount; error and way are then
    // unset.
    QString skipped;
    QString way; // as AtomicFileWriter::way() said before the save
};

// Saves in a child process that first becomes user nobody, or takes a mount namespace
// of its own and bind-mounts `mountFrom` onto `mountOnto` there.
ChildSave saveInChild(const Writer& writer, const QString& folder, bool asNobody,
                      const QString& mountFrom = {}, const QString& mountOnto = {})
{
    const QString target = folder + u'/' + writer.fileName;
    int fds[2];
    if (::pipe(fds) != 0)
        return {u"no pipe"_s, {}, {}};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        // Writes the report and leaves with _exit, so neither exit handlers nor the test framework
        // run in the child. The exit code is always 0; the parent goes by the text alone.
        const auto report = [&](const QByteArray& line, int code) {
            const ssize_t ignored = ::write(fds[1], line.constData(), size_t(line.size()));
            Q_UNUSED(ignored);
            ::_exit(code);
        };
        // Drops supplementary groups, then the group, then the user. Once the user is nobody, the
        // process may no longer change its groups.
        if (asNobody &&
            (::setgroups(0, nullptr) != 0 || ::setgid(Nobody) != 0 || ::setuid(Nobody) != 0))
            report("SKIP cannot become user nobody: " + QByteArray(std::strerror(errno)), 0);
        // A new mount namespace, with / made recursively private, keeps the bind mount from
        // showing in the parent's namespace.
        if (!mountFrom.isEmpty() &&
            (::unshare(CLONE_NEWNS) != 0 ||
             ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
             ::mount(QFile::encodeName(mountFrom).constData(),
                     QFile::encodeName(mountOnto).constData(), nullptr, MS_BIND, nullptr) != 0))
            report("SKIP cannot bind-mount here: " + QByteArray(std::strerror(errno)), 0);
        QByteArray way = "WAY ";
        try {
            // Asked before the save, since the save itself may change what the writer would
            // choose.
            way += QByteArray::number(int(AtomicFileWriter(target).way()));
        } catch (const PlatformError& error) {
            way += "refused: " + error.message().toUtf8();
        }
        way += '\n';
        const std::optional<QString> error = writer.save(folder);
        report(way + (error ? "ERROR " + error->toUtf8() : QByteArray("SAVED")), 0);
    }
    ::close(fds[1]);
    QByteArray said;
    char buffer[4096];
    // read returns 0 only once every write end is closed, that is, after the child exits.
    // Interrupted reads are retried, and any other error ends the loop.
    for (ssize_t got; (got = ::read(fds[0], buffer, sizeof buffer)) != 0;) {
        if (got > 0)
            said.append(buffer, got);
        else if (errno != EINTR)
            break;
    }
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (said.startsWith("SKIP "))
        return {std::nullopt, QString::fromUtf8(said.mid(5)), {}};
    // The first line is "WAY x"; mid(4) drops "WAY ". For example, "WAY 2\nSAVED" gives way "2",
    // and "SAVED" remains for the next checks.
    const qsizetype lineEnd = said.indexOf('\n');
    const QString way = QString::fromUtf8(said.mid(4, lineEnd - 4));
    said.remove(0, lineEnd + 1);
    if (said.startsWith("ERROR "))
        return {QString::fromUtf8(said.mid(6)), {}, way};
    if (said == "SAVED")
        return {std::nullopt, {}, way};
    // Reached when the child ended without a final ERROR or SAVED, for example when it crashed
    // during the save.
    return {u"the child ended without a word, status "_s + QString::number(status), {}, way};
}

} // namespace

// Registers the types so they can serve as QTest data columns.
Q_DECLARE_METATYPE(User)
Q_DECLARE_METATYPE(platform::SaveWay)

class AtomicFileTest : public QObject
{
    Q_OBJECT

public:
    enum class Failure
    {
        FolderNotWritable,
        DiskFull,
        WriteFails,
        FlushFails,
        RenameFails,
        ReadOnlyFile,
        TargetIsFolder,
        ParentIsFile
    };
    // Q_ENUM lets failed rows print the value's name.
    Q_ENUM(Failure)
    // What makes a file more than its contents, as a save meets it.
    enum class Case
    {
        PlainFile,
        HardLink,
        Acl,
        FolderDefaultAcl,
        Xattrs,
        OthersFileMyFolder,
        OthersFileTheirFolder,
        OthersFileStickyFolder,
        ReadOnlyFolder,
        BindMount
    };
    Q_ENUM(Case)
    enum class InPlaceFailure
    {
        DiskFull,
        FlushFails,
        NoPlaceForCopies,
        CopyNotWritable
    };
    Q_ENUM(InPlaceFailure)

private Q_SLOTS:
    void init();
    void cleanup();

    void replacesAndKeepsMode_data();
    void replacesAndKeepsMode();
    void ownerKept_data();
    void ownerKept();
    void symbolicLinkFollowed_data();
    void symbolicLinkFollowed();
    void failureKeepsOldFile_data();
    void failureKeepsOldFile();
    void pipeNotReplaced_data();
    void pipeNotReplaced();
    void leftoversOfKilledSavesRemoved_data();
    void leftoversOfKilledSavesRemoved();
    void fileItselfKept_data();
    void fileItselfKept();
    void inPlaceFailureKeepsOldFile_data();
    void inPlaceFailureKeepsOldFile();

private:
    QString path(const QString& name) const { return m_dir->filePath(name); }

    // Optional so that init creates a fresh folder per row and cleanup destroys it only after
    // restoring permissions.
    std::optional<QTemporaryDir> m_dir;
};

void AtomicFileTest::init()
{
    // Each test row gets a new temporary folder with an empty "folder" inside.
    m_dir.emplace();
    QVERIFY(m_dir->isValid());
    QVERIFY(QDir(m_dir->path()).mkdir(u"folder"_s));
}

void AtomicFileTest::cleanup()
{
    // Puts the writer's test switches back to no fault, unnamed temporary files on and no place
    // for safety copies, so one row's settings do not reach the next.
    AtomicFileWriter::setFaultForTesting(Fault::None);
    AtomicFileWriter::setUnnamedTempFilesForTesting(true);
    AtomicFileWriter::setSafetyCopies(nullptr);
    // A test may have left a folder without write permission.
    const auto all = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
    // Restores write permission first, so QTemporaryDir can delete what is inside.
    QFile::setPermissions(path(u"folder"_s), all);
    QFile::setPermissions(m_dir->path(), all);
    m_dir.reset();
}

void AtomicFileTest::replacesAndKeepsMode_data()
{
    QTest::addColumn<User>("user");
    QTest::addColumn<bool>("exists");
    QTest::addColumn<uint>("mode");
    QTest::addColumn<bool>("unnamed");
    // umask can only be read by setting it, so it is set to 0 and put straight back.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    for (const bool unnamed : {true, false}) {
        const char* temp = unnamed ? "" : ", named temporary file";
        for (const User user : Users) {
            QTest::addRow("%s: 0640%s", nameOf(user), temp) << user << true << 0640u << unnamed;
            QTest::addRow("%s: 0755%s", nameOf(user), temp) << user << true << 0755u << unnamed;
            QTest::addRow("%s: 0604%s", nameOf(user), temp) << user << true << 0604u << unnamed;
            // Only root can write a 0444 file at all.
            if (isRoot())
                QTest::addRow("%s: 0444, written by root%s", nameOf(user), temp)
                    << user << true << 0444u << unnamed;
            // The settings file holds the password hash: only its owner may read it.
            if (user == User::Settings)
                QTest::addRow("%s: new file, 0600%s", nameOf(user), temp)
                    << user << false << 0600u << unnamed;
            else
                QTest::addRow("%s: new file, 0666 less the umask%s", nameOf(user), temp)
                    << user << false << uint(0666 & ~mask) << unnamed;
        }
    }
}

void AtomicFileTest::replacesAndKeepsMode()
{
    QFETCH(User, user);
    QFETCH(bool, exists);
    QFETCH(uint, mode);
    QFETCH(bool, unnamed);
    AtomicFileWriter::setUnnamedTempFilesForTesting(unnamed);

    const Writer writer = writerOf(user, false);
    const QString folder = path(u"folder"_s);
    const QString target = folder + u'/' + writer.fileName;
    if (exists) {
        testsupport::writeFile(target, writer.before);
        // chmod after writing, so the row's mode is exact and not reduced by the umask.
        QCOMPARE(::chmod(QFile::encodeName(target).constData(), mode), 0);
    }
    const std::optional<QString> error = writer.save(folder);
    QVERIFY2(!error, qPrintable(error.value_or(QString())));
    QCOMPARE(fileBytes(target), writer.after);
    QCOMPARE(uint(fileMode(target)), mode);
    QStringList expected{writer.fileName};
    if (!writer.companionSuffix.isEmpty())
        expected.append(writer.fileName + writer.companionSuffix);
    // Exactly the target plus any companion file: no temporary file is left behind.
    QCOMPARE(entries(folder), expected);
}

void AtomicFileTest::ownerKept_data()
{
    QTest::addColumn<User>("user");
    for (const User user : Users)
        QTest::newRow(nameOf(user)) << user;
}

void AtomicFileTest::ownerKept()
{
    QFETCH(User, user);
    if (!isRoot())
        QSKIP("only root may give a file to another user");

    const Writer writer = writerOf(user, false);
    const QString folder = path(u"folder"_s);
    const QString target = folder + u'/' + writer.fileName;
    testsupport::writeFile(target, writer.before);
    const QByteArray native = QFile::encodeName(target);
    // Gives the file to user and group 65534; the save, run as root, must keep both.
    QCOMPARE(::chown(native.constData(), 65534, 65534), 0);

    const std::optional<QString> error = writer.save(folder);
    QVERIFY2(!error, qPrintable(error.value_or(QString())));
    QCOMPARE(fileBytes(target), writer.after);
    struct stat st;
    QCOMPARE(::stat(native.constData(), &st), 0);
    QCOMPARE(st.st_uid, uid_t(65534));
    QCOMPARE(st.st_gid, gid_t(65534));
}

void AtomicFileTest::symbolicLinkFollowed_data()
{
    QTest::addColumn<User>("user");
    QTest::addColumn<bool>("exists");
    for (const User user : Users) {
        QTest::addRow("%s: link to a file", nameOf(user)) << user << true;
        QTest::addRow("%s: link to a file not there yet", nameOf(user)) << user << false;
    }
}

void AtomicFileTest::symbolicLinkFollowed()
{
    QFETCH(User, user);
    QFETCH(bool, exists);

    const Writer writer = writerOf(user, false);
    const QString folder = path(u"folder"_s);
    const QString link = folder + u'/' + writer.fileName;
    QVERIFY(QDir(folder).mkdir(u"real"_s));
    const QString real = folder + u"/real/target"_s;
    if (exists) {
        testsupport::writeFile(real, writer.before);
        QCOMPARE(::chmod(QFile::encodeName(real).constData(), 0640), 0);
    }
    // A relative link, resolved against folder, pointing to folder/real/target.
    QCOMPARE(::symlink("real/target", QFile::encodeName(link).constData()), 0);

    const std::optional<QString> error = writer.save(folder);
    QVERIFY2(!error, qPrintable(error.value_or(QString())));
    // The link stays a link to the same file, and the new contents go into that file.
    QVERIFY(QFileInfo(link).isSymLink());
    QCOMPARE(QFileInfo(link).symLinkTarget(), QFileInfo(real).absoluteFilePath());
    QCOMPARE(fileBytes(real), writer.after);
    // A file first created through the link has no mode set by the test, so the mode is checked
    // only for an existing file.
    if (exists)
        QCOMPARE(uint(fileMode(real)), 0640u);
    QStringList names{writer.fileName, u"real"_s};
    names.sort();
    QCOMPARE(entries(folder), names);
    // A companion file goes beside the file really written, where every writer finds it.
    QStringList expected{u"target"_s};
    if (!writer.companionSuffix.isEmpty())
        expected.append(u"target"_s + writer.companionSuffix);
    QCOMPARE(entries(folder + u"/real"_s), expected);
}

void AtomicFileTest::failureKeepsOldFile_data()
{
    QTest::addColumn<User>("user");
    QTest::addColumn<Failure>("failure");
    QTest::addColumn<bool>("unnamed");
    const auto failures = {
        std::pair{"folder not writable", Failure::FolderNotWritable},
        std::pair{"disk full (file size limit)", Failure::DiskFull},
        std::pair{"write fails", Failure::WriteFails},
        std::pair{"flush fails", Failure::FlushFails},
        std::pair{"rename fails", Failure::RenameFails},
        std::pair{"read-only file", Failure::ReadOnlyFile},
        std::pair{"target is a folder", Failure::TargetIsFolder},
        std::pair{"parent is a file", Failure::ParentIsFile},
    };
    for (const bool unnamed : {true, false}) {
        const char* temp = unnamed ? "" : ", named temporary file";
        for (const User user : Users) {
            for (const auto& [name, failure] : failures)
                QTest::addRow("%s: %s%s", nameOf(user), name, temp) << user << failure << unnamed;
        }
    }
}

void AtomicFileTest::failureKeepsOldFile()
{
    QFETCH(User, user);
    QFETCH(Failure, failure);
    QFETCH(bool, unnamed);
    AtomicFileWriter::setUnnamedTempFilesForTesting(unnamed);

    // The large contents are used only for DiskFull, where they must cross the 64 KiB limit set
    // below.
    const Writer writer = writerOf(user, failure == Failure::DiskFull);
    QString folder = path(u"folder"_s);
    // The folder whose entries must stay as they were, and the file that must.
    const QString watched = folder;
    QString old = folder + u'/' + writer.fileName;
    switch (failure) {
    case Failure::TargetIsFolder:
        QVERIFY(QDir(folder).mkdir(writer.fileName));
        // The target's name is taken by a folder, and a file inside it must keep its contents.
        old = folder + u'/' + writer.fileName + u"/inside"_s;
        break;
    case Failure::ParentIsFile:
        folder = old;
        break;
    default:
        break;
    }
    testsupport::writeFile(old, writer.before);
    switch (failure) {
    case Failure::FolderNotWritable:
        QVERIFY(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        // Root or a capable user is not stopped by the mode, so the failure cannot happen and the
        // row is skipped.
        if (writableAnyway(folder))
            QSKIP("folder permissions are not enforced for this user");
        break;
    case Failure::ReadOnlyFile:
        QVERIFY(QFile::setPermissions(old, QFileDevice::ReadOwner));
        if (writableAnyway(old))
            QSKIP("file permissions are not enforced for this user");
        break;
    default:
        break;
    }
    const QString target = folder + u'/' + writer.fileName;
    const QStringList entriesBefore = entries(watched);

    std::optional<QString> error;
    {
        // Limit and fault live only for the save. They are undone before the checks read files.
        std::optional<FileSizeLimit> limit;
        std::optional<InjectedFault> fault;
        if (failure == Failure::DiskFull)
            limit.emplace(64 * 1024);
        else if (failure == Failure::WriteFails)
            fault.emplace(Fault::Write);
        else if (failure == Failure::FlushFails)
            fault.emplace(Fault::Flush);
        else if (failure == Failure::RenameFails)
            fault.emplace(Fault::Rename);
        error = writer.save(folder);
    }
    QVERIFY2(error, "the write did not fail");
    writer.checkRefusal(target, *error);
    // checkRefusal's QVERIFY and QCOMPARE return only from the lambda, so this check stops the
    // test after a failure there.
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(fileBytes(old), writer.before);
    // No temporary file left behind (a companion file may stay).
    QStringList entriesAfter = entries(watched);
    if (!writer.companionSuffix.isEmpty())
        entriesAfter.removeOne(writer.fileName + writer.companionSuffix);
    QCOMPARE(entriesAfter, entriesBefore);
}

void AtomicFileTest::pipeNotReplaced_data()
{
    QTest::addColumn<User>("user");
    for (const User user : Users)
        QTest::newRow(nameOf(user)) << user;
}

// A named pipe where the file should be belongs to whoever made it: a write
// fails without opening it (which would wait for a reader) and leaves it there.
void AtomicFileTest::pipeNotReplaced()
{
    QFETCH(User, user);

    const Writer writer = writerOf(user, false);
    const QString folder = path(u"folder"_s);
    const QString target = folder + u'/' + writer.fileName;
    const QByteArray native = QFile::encodeName(target);
    // A named pipe with no reader, in the target's place.
    QCOMPARE(::mkfifo(native.constData(), 0600), 0);

    // On a thread, with a bound far above its cost: a write that opened the pipe
    // would wait there, and is let go by opening the other end.
    std::future<std::optional<QString>> saved =
        std::async(std::launch::async, [&] { return writer.save(folder); });
    bool blocked = false;
    if (saved.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
        blocked = true;
        while (saved.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready) {
            // Opens each end without blocking, so a save stuck opening the pipe in either
            // direction finds its partner and returns.
            for (const int flags : {O_WRONLY | O_NONBLOCK, O_RDONLY | O_NONBLOCK}) {
                const int fd = ::open(native.constData(), flags);
                if (fd >= 0)
                    ::close(fd);
            }
        }
    }
    const std::optional<QString> error = saved.get();
    // Checked after get(), so the thread has finished before the test returns.
    QVERIFY2(!blocked, "the write waited on the pipe");
    QVERIFY2(error, "the write did not fail");
    writer.checkRefusal(target, *error);
    struct stat st;
    // lstat looks at the entry itself, which must still be the pipe.
    QCOMPARE(::lstat(native.constData(), &st), 0);
    QVERIFY(S_ISFIFO(st.st_mode));
    QStringList entriesAfter = entries(folder);
    if (!writer.companionSuffix.isEmpty())
        entriesAfter.removeOne(writer.fileName + writer.companionSuffix);
    QCOMPARE(entriesAfter, QStringList{writer.fileName});
}

void AtomicFileTest::leftoversOfKilledSavesRemoved_data()
{
    QTest::addColumn<User>("user");
    for (const User user : Users)
        QTest::newRow(nameOf(user)) << user;
}

// A save killed at the rename, or one on a file system without unnamed temporary
// files, leaves a full copy beside the file. The next save removes such copies of
// ours, and nothing that merely looks like one.
void AtomicFileTest::leftoversOfKilledSavesRemoved()
{
    QFETCH(User, user);

    const Writer writer = writerOf(user, false);
    const QString folder = path(u"folder"_s);
    const QString name = writer.fileName;
    testsupport::writeFile(folder + u'/' + name, writer.before);
    const auto plant = [&](const QString& entry) {
        return testsupport::writeFile(folder + u'/' + entry, "copy of " + entry.toUtf8());
    };
    // The prefix of the writer's own temporary names. The two abandoned entries add exactly six
    // letters or digits, and each look-alike differs from that shape in one way.
    const QString ours = u'.' + name + u".noteloom-"_s;

    const QStringList abandoned{ours + u"Ab12Cd"_s, ours + u"000000"_s};
    for (const QString& entry : abandoned)
        plant(entry);
    const QStringList lookAlikes{
        name + u".backup"_s,
        name + u".Ab12Cd"_s,
        ours + u"Ab12C"_s,
        ours + u"Ab12Cde"_s,
        ours + u"Ab-2Cd"_s,
        ours + u"Ab12Cd.txt"_s,
        u".other.txt.noteloom-Ab12Cd"_s,
        u'.' + name + u".Ab12Cd"_s,
        ours.toUpper() + u"Ab12Cd"_s,
    };
    QStringList kept = lookAlikes;
    for (const QString& entry : lookAlikes)
        plant(entry);

    // One of ours still held by a writer that is alive.
    const QString held = plant(ours + u"Held00"_s);
    kept.append(ours + u"Held00"_s);
    // Opened on its own descriptor and locked with flock. A copy still locked counts as in use by
    // a live writer and must stay.
    const int heldFd = ::open(QFile::encodeName(held).constData(), O_RDONLY | O_CLOEXEC);
    QVERIFY(heldFd >= 0);
    // Closing the descriptor releases the lock, including on early return.
    const auto closeHeld = qScopeGuard([heldFd] { ::close(heldFd); });
    QCOMPARE(::flock(heldFd, LOCK_EX), 0);

    // One made after this save began, as a save running beside this one would.
    const QString future = plant(ours + u"Future"_s);
    kept.append(ours + u"Future"_s);
    // Access and modification times one hour ahead make the copy look newer than the start of the
    // save.
    const timespec later[2] = {{::time(nullptr) + 3600, 0}, {::time(nullptr) + 3600, 0}};
    QCOMPARE(::utimensat(AT_FDCWD, QFile::encodeName(future).constData(), later, 0), 0);

    // A link and a folder with our kind of name are not ours.
    QCOMPARE(::symlink(QFile::encodeName(name + u".backup"_s).constData(),
                       QFile::encodeName(folder + u'/' + ours + u"Link00"_s).constData()),
             0);
    kept.append(ours + u"Link00"_s);
    QVERIFY(QDir(folder).mkdir(ours + u"Dir000"_s));
    kept.append(ours + u"Dir000"_s);

    // Another user's.
    if (isRoot()) {
        const QString others = plant(ours + u"Other0"_s);
        QCOMPARE(::chown(QFile::encodeName(others).constData(), 65534, 65534), 0);
        kept.append(ours + u"Other0"_s);
    }

    const std::optional<QString> error = writer.save(folder);
    QVERIFY2(!error, qPrintable(error.value_or(QString())));
    QCOMPARE(fileBytes(folder + u'/' + name), writer.after);

    QStringList expected = kept;
    expected.append(name);
    if (!writer.companionSuffix.isEmpty())
        expected.append(name + writer.companionSuffix);
    expected.sort();
    QStringList actual = entries(folder);
    actual.sort();
    QCOMPARE(actual, expected);
    for (const QString& entry : kept) {
        // Regular files must keep their planted contents. The link is skipped because isFile
        // follows it to name.backup, whose contents differ.
        if (QFileInfo(folder + u'/' + entry).isFile() && !entry.endsWith(u"Link00"_s))
            QCOMPARE(fileBytes(folder + u'/' + entry), "copy of " + entry.toUtf8());
    }
}

void AtomicFileTest::fileItselfKept_data()
{
    QTest::addColumn<User>("user");
    QTest::addColumn<Case>("kind");
    QTest::addColumn<bool>("asNobody");
    QTest::addColumn<platform::SaveWay>("way");
    using platform::SaveWay;
    for (const User user : Users) {
        const auto row = [user](const char* name, Case kind, bool asNobody, SaveWay way) {
            QTest::addRow("%s: %s", nameOf(user), name) << user << kind << asNobody << way;
        };
        row("plain file", Case::PlainFile, false, SaveWay::Replaced);
        row("hard link", Case::HardLink, false, SaveWay::InPlaceLinks);
        row("ACL", Case::Acl, false, SaveWay::Replaced);
        row("folder's default ACL, none on the file", Case::FolderDefaultAcl, false,
            SaveWay::Replaced);
        row("user.* attributes", Case::Xattrs, false, SaveWay::Replaced);
        row("another user's file, saved by root", Case::OthersFileMyFolder, false,
            SaveWay::Replaced);
        row("another user's file in my folder", Case::OthersFileMyFolder, true,
            SaveWay::InPlaceOwner);
        row("another user's file in their folder", Case::OthersFileTheirFolder, true,
            SaveWay::InPlaceFolder);
        row("another user's file in a sticky folder", Case::OthersFileStickyFolder, true,
            SaveWay::InPlaceOwner);
        row("my file in a read-only folder", Case::ReadOnlyFolder, true, SaveWay::InPlaceFolder);
        row("bind-mounted file", Case::BindMount, false, SaveWay::InPlaceMount);
    }
}

// A save changes the contents and nothing else of the file: the same file (in
// place) or one that is its equal in all but its inode (atomic replace). Cases
// that need another user run in a child process that becomes user nobody.
void AtomicFileTest::fileItselfKept()
{
    QFETCH(User, user);
    QFETCH(Case, kind);
    QFETCH(bool, asNobody);
    QFETCH(platform::SaveWay, way);
    // Acting as nobody, giving a file away and mounting all require root.
    if ((asNobody || kind == Case::OthersFileMyFolder || kind == Case::BindMount) && !isRoot())
        QSKIP("needs root: to act as another user, give a file away or mount");

    const Writer writer = writerOf(user, false);
    const QString folder = path(u"folder"_s);
    const QString target = folder + u'/' + writer.fileName;
    const QString copies = path(u"copies"_s);
    QVERIFY(QDir().mkpath(copies));
    // In-place saves may put safety copies here. A successful save must leave none, as checked at
    // the end.
    AtomicFileWriter::setSafetyCopies(std::make_shared<TestCopies>(copies));
    testsupport::writeFile(target, writer.before);
    const auto native = [](const QString& p) { return QFile::encodeName(p); };
    const auto chownTo = [&](const QString& p, uid_t uid) {
        return ::chown(native(p).constData(), uid, uid) == 0;
    };
    const auto chmodTo = [&](const QString& p, mode_t mode) {
        return ::chmod(native(p).constData(), mode) == 0;
    };
    QString written = target; // the file whose contents the save changes
    QString secondName;       // another name of it, which must show the change too
    QString reason;
    switch (kind) {
    case Case::PlainFile:
        break;
    case Case::HardLink:
        secondName = folder + u"/second name"_s;
        QCOMPARE(::link(native(target).constData(), native(secondName).constData()), 0);
        break;
    case Case::Acl:
        // Adds named user and group entries, so the file has an ACL the save must keep.
        if (!setfacl({u"-m"_s, u"u:nobody:rw-,g:nogroup:r--"_s, target}, &reason))
            QSKIP(qPrintable(reason));
        break;
    case Case::FolderDefaultAcl:
        // A default ACL on the folder only. A file newly created in the folder would inherit it,
        // yet the saved file must end with none, like the original.
        if (!setfacl({u"-d"_s, u"-m"_s, u"u:nobody:rwx"_s, folder}, &reason))
            QSKIP(qPrintable(reason));
        break;
    case Case::Xattrs:
        for (const auto& [name, value] :
             {std::pair{"user.noteloom.note", QByteArray("kept")},
              std::pair{"user.noteloom.bytes", QByteArray("\0\x01\xff", 3)}}) {
            if (::setxattr(native(target).constData(), name, value.constData(),
                           size_t(value.size()), 0) != 0)
                QSKIP(qPrintable(u"no user.* attributes here: "_s + qt_error_string(errno)));
        }
        break;
    case Case::OthersFileMyFolder:
        // As nobody, "my folder" is nobody's and the file root's.
        QVERIFY(asNobody ? chownTo(folder, Nobody) && chmodTo(target, 0666)
                         : chownTo(target, Nobody));
        break;
    case Case::OthersFileTheirFolder:
        // Root's folder at 0755 lets nobody write the file but not create entries beside it.
        QVERIFY(chmodTo(folder, 0755) && chmodTo(target, 0666));
        break;
    case Case::OthersFileStickyFolder:
        // In a sticky folder, nobody may create entries but not rename over root's file.
        QVERIFY(chmodTo(folder, 01777) && chmodTo(target, 0666));
        break;
    case Case::ReadOnlyFolder:
        // Folder and file are both nobody's, but the folder is not writable.
        QVERIFY(chownTo(folder, Nobody) && chownTo(target, Nobody) && chmodTo(folder, 0555));
        break;
    case Case::BindMount:
        // The bind mount shows the file "mounted" at the target, so written is that file. The
        // target's own contents, hidden by the mount inside the child, must stay as they are.
        written = testsupport::writeFile(path(u"mounted"_s), writer.before);
        testsupport::writeFile(target, "under the mount");
        break;
    }
    if (asNobody)
        QVERIFY(chmodTo(m_dir->path(), 0755) && chmodTo(copies, 0777));
    const Identity before = identityOf(written);
    const QStringList entriesBefore = entries(folder);

    std::optional<QString> error;
    QString wayTaken;
    if (asNobody || kind == Case::BindMount) {
        const ChildSave child = kind == Case::BindMount
                                    ? saveInChild(writer, folder, false, written, target)
                                    : saveInChild(writer, folder, true);
        if (!child.skipped.isEmpty())
            QSKIP(qPrintable(child.skipped));
        error = child.error;
        wayTaken = child.way;
    } else {
        // Asked before the save, in the same way the child does, so both forms compare as a number
        // string.
        wayTaken = QString::number(int(AtomicFileWriter(target).way()));
        error = writer.save(folder);
    }
    QVERIFY2(!error, qPrintable(error.value_or(QString())));
    QCOMPARE(wayTaken, QString::number(int(way)));
    QCOMPARE(fileBytes(written), writer.after);
    if (!secondName.isEmpty())
        QCOMPARE(fileBytes(secondName), writer.after);
    if (kind == Case::BindMount)
        QCOMPARE(fileBytes(target), QByteArray("under the mount"));

    const Identity after = identityOf(written);
    // The inode stays the same exactly for the ways that write in place.
    QCOMPARE(after.inode == before.inode, platform::isInPlace(way));
    QCOMPARE(after.links, before.links);
    QCOMPARE(after.owner, before.owner);
    QCOMPARE(after.group, before.group);
    QCOMPARE(uint(after.mode), uint(before.mode));
    const auto names = [](const Identity& id) {
        QByteArrayList list;
        for (const auto& entry : id.attributes)
            list.append(entry.first);
        return list;
    };
    QCOMPARE(names(after), names(before));
    // at() finds each name, since the name lists were compared just before.
    for (const auto& [name, value] : before.attributes)
        QCOMPARE(after.attributes.at(name), value);
    // Nothing left beside the file (a companion may come), and no copy kept.
    QStringList entriesAfter = entries(folder);
    if (!writer.companionSuffix.isEmpty())
        entriesAfter.removeOne(writer.fileName + writer.companionSuffix);
    QCOMPARE(entriesAfter, entriesBefore);
    QCOMPARE(entries(copies), QStringList());
}

void AtomicFileTest::inPlaceFailureKeepsOldFile_data()
{
    QTest::addColumn<User>("user");
    QTest::addColumn<InPlaceFailure>("failure");
    for (const User user : Users) {
        QTest::addRow("%s: disk full midway (file size limit)", nameOf(user))
            << user << InPlaceFailure::DiskFull;
        QTest::addRow("%s: flush fails", nameOf(user)) << user << InPlaceFailure::FlushFails;
        QTest::addRow("%s: no place for copies", nameOf(user))
            << user << InPlaceFailure::NoPlaceForCopies;
        QTest::addRow("%s: copy cannot be written", nameOf(user))
            << user << InPlaceFailure::CopyNotWritable;
    }
}

// A write in place that fails, before or after it began to overwrite the file,
// leaves the old contents in it and no copy behind.
void AtomicFileTest::inPlaceFailureKeepsOldFile()
{
    QFETCH(User, user);
    QFETCH(InPlaceFailure, failure);

    // The large contents are used only for DiskFull, so the write runs past 64 KiB midway.
    const Writer writer = writerOf(user, failure == InPlaceFailure::DiskFull);
    const QString folder = path(u"folder"_s);
    const QString target = testsupport::writeFile(folder + u'/' + writer.fileName, writer.before);
    // A second name makes every write of the file one in place.
    const QString secondName = folder + u"/second name"_s;
    // With a second name in place, the save must overwrite the same inode.
    QCOMPARE(
        ::link(QFile::encodeName(target).constData(), QFile::encodeName(secondName).constData()),
        0);
    const QString copies = path(u"copies"_s);
    QVERIFY(QDir().mkpath(copies));
    // A regular file. For CopyNotWritable it is handed over as the copies folder, so the copy-N
    // paths lie under a file and cannot be created.
    const QString blocker = testsupport::writeFile(copies + u"/a file"_s, "not a folder");
    // NoPlaceForCopies sets no place at all, keeping the nullptr that cleanup left.
    if (failure == InPlaceFailure::CopyNotWritable)
        AtomicFileWriter::setSafetyCopies(std::make_shared<TestCopies>(blocker));
    else if (failure != InPlaceFailure::NoPlaceForCopies)
        AtomicFileWriter::setSafetyCopies(std::make_shared<TestCopies>(copies));
    const Identity before = identityOf(target);
    const QStringList entriesBefore = entries(folder);

    std::optional<QString> error;
    {
        // The limit and fault are lifted before the checks read the files.
        std::optional<FileSizeLimit> limit;
        std::optional<InjectedFault> fault;
        if (failure == InPlaceFailure::DiskFull)
            limit.emplace(64 * 1024);
        else if (failure == InPlaceFailure::FlushFails)
            fault.emplace(Fault::Flush);
        error = writer.save(folder);
    }
    QVERIFY2(error, "the write did not fail");
    writer.checkRefusal(target, *error);
    // Stops here if checkRefusal's own checks failed inside its lambda.
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(fileBytes(target), writer.before);
    QCOMPARE(fileBytes(secondName), writer.before);
    // The same inode confirms the file was not replaced.
    QCOMPARE(identityOf(target).inode, before.inode);
    QStringList entriesAfter = entries(folder);
    if (!writer.companionSuffix.isEmpty())
        entriesAfter.removeOne(writer.fileName + writer.companionSuffix);
    QCOMPARE(entriesAfter, entriesBefore);
    // Only the blocker remains, so no safety copy was left in copies.
    QCOMPARE(entries(copies), QStringList{u"a file"_s});
}

NOTELOOM_TEST_MAIN(AtomicFileTest)
#include "tst_atomicfile.moc"
