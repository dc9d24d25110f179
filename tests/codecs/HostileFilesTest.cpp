// What an attacker or an unlucky user puts in the way of vantorel-compose and the file layer:
// endless standard input, devices and planted links at the output, a second spelling of an
// input, names that are not UTF-8 or hold a newline, and libraries that talk on standard error.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include "system/AtomicWrite.h"
#include "system/DirectoryListing.h"
#include "system/FilePath.h"
#include "system/FileRead.h"
#include "codecs/ImageDecoder.h"
#include "window/MimeImage.h"
#include "tests/support/FileBytes.h"
#include "tests/support/QtImageCodecs.h"

#include <QMimeData>
#include <QUrl>

extern char** environ;

namespace vantorel {
namespace {

const QByteArray kComposer = VANTOREL_BINARY_DIR "/tools/compose/vantorel-compose";

struct CliRun {
  int exitCode = -1;
  QByteArray err;
  qint64 peakResidentBytes = 0;
};

// Runs the tool with arguments as raw bytes (QProcess would re-encode them) in `folder`, with
// standard input from `input` (a path) and standard output discarded.
CliRun runComposer(const std::vector<QByteArray>& arguments, const QString& folder, const char* input = "/dev/null") {
  int errPipe[2];
  if (::pipe(errPipe) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, input, O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, errPipe[1], STDERR_FILENO);
  posix_spawn_file_actions_addclose(&actions, errPipe[0]);
  posix_spawn_file_actions_addchdir_np(&actions, QFile::encodeName(folder).constData());
  std::vector<QByteArray> all{kComposer};
  all.insert(all.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (QByteArray& argument : all) argv.push_back(argument.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, kComposer.constData(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(errPipe[1]);
  CliRun run;
  char buffer[4096];
  for (ssize_t got; (got = ::read(errPipe[0], buffer, sizeof buffer)) > 0;) run.err.append(buffer, got);
  ::close(errPipe[0]);
  int status = 0;
  rusage usage{};
  if (spawned != 0 || ::wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status)) return {};
  run.exitCode = WEXITSTATUS(status);
  run.peakResidentBytes = qint64(usage.ru_maxrss) * 1024;
  return run;
}

// An opaque picture of one colour, so the file holds no alpha.
QByteArray flatPicture(int width, int height, QRgb colour, const char* format) {
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(colour);
  return encodedWithQt(image, format);
}

QByteArray smallPng() { return flatPicture(24, 16, qRgb(40, 120, 200), "png"); }

struct Folder {
  QTemporaryDir dir;
  QString path(const QString& name) const { return dir.filePath(name); }
  QByteArray native(const QString& name) const { return QFile::encodeName(path(name)); }
};

TEST(FilePath, BytesThatAreNotUtf8SurviveTheRoundTripAndAreEscapedInMessages) {
  const QByteArray names[] = {"plain.png", "caf\xc3\xa9.png", "latin1-caf\xe9.png", "\xff\xfe", "cut-\xe2\x82",
                              "emoji-\xf0\x9f\x93\xb7.png", "surrogate-\xed\xa0\x80", "overlong-\xc0\xaf"};
  for (const QByteArray& name : names) EXPECT_EQ(nativePath(pathFromNative(name)), name) << name.toHex().toStdString();
  EXPECT_EQ(pathFromNative("caf\xc3\xa9"), QStringLiteral("café"));
  EXPECT_EQ(quotedPath(pathFromNative("a\xff\nb'\\")), QStringLiteral("'a\\xff\\nb\\'\\\\'"));
  EXPECT_EQ(messagePath("shots/plain.png"), QStringLiteral("shots/plain.png"));
  EXPECT_EQ(messagePath("two words.png"), QStringLiteral("'two words.png'"));
  EXPECT_FALSE(oneLine(QStringLiteral("a\nb\rc")).contains(u'\n'));
  // A dropped or chosen file arrives as a URL; its bytes are kept.
  EXPECT_EQ(nativePath(pathFromFileUrl(QUrl(QStringLiteral("file:///tmp/caf%E9%20shot.png")))), "/tmp/caf\xe9 shot.png");
  EXPECT_EQ(pathFromFileUrl(QUrl(QStringLiteral("https://example.org/a.png"))), QString());
}

TEST(FileRead, AStreamPastTheLimitIsRefusedWithoutReadingOn) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  const QByteArray chunk(4096, 'z');
  for (int i = 0; i < 8; ++i) ASSERT_EQ(::write(fds[1], chunk.constData(), size_t(chunk.size())), chunk.size());
  ::close(fds[1]);
  const StreamRead tooMuch = readWholeStream(fds[0], 3 * 4096);
  EXPECT_TRUE(tooMuch.tooLarge);
  EXPECT_FALSE(tooMuch.bytes);
  ::close(fds[0]);

  ASSERT_EQ(::pipe(fds), 0);
  ASSERT_EQ(::write(fds[1], chunk.constData(), size_t(chunk.size())), chunk.size());
  ::close(fds[1]);
  const StreamRead whole = readWholeStream(fds[0], 4096);
  EXPECT_FALSE(whole.tooLarge);
  EXPECT_EQ(whole.bytes, chunk);
  ::close(fds[0]);
}

TEST(ComposeHostile, EndlessStandardInputIsRefusedAtTheFileLimit) {
  Folder folder;
  const CliRun run = runComposer({"-", "-o", "out.png"}, folder.dir.path(), "/dev/zero");
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_TRUE(run.err.startsWith("vantorel-compose: standard input: too large")) << run.err.toStdString();
  EXPECT_FALSE(QFile::exists(folder.path("out.png")));
}

// Devices, FIFOs and sockets at the output stay exactly what they were.
TEST(ComposeHostile, AnOutputThatIsNotARegularFileIsLeftAlone) {
  Folder folder;
  ASSERT_TRUE(writeBytes(folder.path("shot.png"), smallPng()));
  ASSERT_EQ(::mkfifo(folder.native("fifo.png").constData(), 0644), 0);
  const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const QByteArray socketPath = folder.native("socket.png");
  ASSERT_LT(size_t(socketPath.size()), sizeof address.sun_path);
  std::memcpy(address.sun_path, socketPath.constData(), size_t(socketPath.size()));
  ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  std::vector<QString> outputs{"fifo.png", "socket.png"};
  // A copy of /dev/null; only the superuser may make device nodes.
  if (::mknod(folder.native("null.png").constData(), S_IFCHR | 0666, makedev(1, 3)) == 0) outputs.push_back("null.png");

  for (const QString& output : outputs) {
    struct stat before {};
    ASSERT_EQ(::lstat(folder.native(output).constData(), &before), 0);
    const CliRun run = runComposer({"shot.png", "-o", output.toUtf8()}, folder.dir.path());
    EXPECT_EQ(run.exitCode, 1) << output.toStdString();
    EXPECT_TRUE(run.err.contains("not a regular file")) << run.err.toStdString();
    struct stat after {};
    ASSERT_EQ(::lstat(folder.native(output).constData(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino) << output.toStdString();
    EXPECT_EQ(after.st_mode, before.st_mode) << output.toStdString();
  }
  ::close(sock);
  EXPECT_EQ(QDir(folder.dir.path()).entryList(QDir::Hidden | QDir::Files | QDir::System).filter(".tmp").size(), 0);
}

// The kernel's protected-symlinks rule: in a sticky, world-writable folder, a link owned by
// another user is not followed; one owned by us, or any link in an ordinary folder, is.
TEST(AtomicWrite, LinksAreFollowedOnlyWhereTheKernelWouldFollowThem) {
  Folder folder;
  ASSERT_TRUE(writeBytes(folder.path("victim.png"), "precious"));
  ASSERT_TRUE(QDir(folder.dir.path()).mkdir("shared"));
  ASSERT_EQ(::chmod(folder.native("shared").constData(), 01777), 0);

  ASSERT_EQ(::symlink(folder.native("victim.png").constData(), folder.native("ours.png").constData()), 0);
  EXPECT_EQ(writeFileSafely(folder.path("ours.png"), "through our own link"), WriteOutcome::written);
  EXPECT_EQ(fileBytes(folder.path("victim.png")), "through our own link");
  struct stat link {};
  ASSERT_EQ(::lstat(folder.native("ours.png").constData(), &link), 0);
  EXPECT_TRUE(S_ISLNK(link.st_mode)) << "the link itself stays a link";

  ASSERT_TRUE(writeBytes(folder.path("victim.png"), "precious"));
  const QByteArray planted = folder.native("shared/planted.png");
  ASSERT_EQ(::symlink(folder.native("victim.png").constData(), planted.constData()), 0);
  if (::geteuid() != 0 || ::lchown(planted.constData(), 65534, 65534) != 0)
    GTEST_SKIP() << "only the superuser can plant a link owned by someone else";
  EXPECT_EQ(writeFileSafely(folder.path("shared/planted.png"), "overwritten"), WriteOutcome::unsafeLink);
  EXPECT_EQ(fileBytes(folder.path("victim.png")), "precious");

  ASSERT_TRUE(writeBytes(folder.path("shot.png"), smallPng()));
  const CliRun run = runComposer({"shot.png", "-o", "shared/planted.png"}, folder.dir.path());
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_TRUE(run.err.contains("not followed")) << run.err.toStdString();
  EXPECT_EQ(fileBytes(folder.path("victim.png")), "precious");
}

// Two spellings of one file: a link to another job's input, and a folder reached through a
// link. Whatever the number of jobs, the outcome is the same: the clashing job is skipped.
TEST(ComposeHostile, AnOutputThatIsAnotherInputUnderAnotherNameIsSkipped) {
  Folder folder;
  const QByteArray png = smallPng();
  ASSERT_TRUE(writeBytes(folder.path("shot.png"), png));
  ASSERT_TRUE(writeBytes(folder.path("other.png"), png));
  ASSERT_EQ(::symlink("other.png", folder.native("shot-vantorel.png").constData()), 0);
  ASSERT_TRUE(QDir(folder.dir.path()).mkdir("real"));
  ASSERT_TRUE(writeBytes(folder.path("real/a.png"), png));
  ASSERT_EQ(::symlink("real", folder.native("alias").constData()), 0);

  for (const char* jobs : {"1", "2", "12"}) {
    const CliRun run = runComposer({"-j", jobs, "shot.png", "other.png"}, folder.dir.path());
    EXPECT_EQ(run.exitCode, 1) << jobs;
    EXPECT_TRUE(run.err.contains("shot.png: skipped: its output 'shot-vantorel.png' would replace the input 'other.png'"))
        << run.err.toStdString();
    EXPECT_EQ(fileBytes(folder.path("other.png")), png) << jobs;

    const CliRun twice = runComposer({"-j", jobs, "real/a.png", "alias/a.png"}, folder.dir.path());
    EXPECT_EQ(twice.exitCode, 1) << jobs;
    EXPECT_TRUE(twice.err.contains("alias/a.png: skipped: its output 'alias/a-vantorel.png' is also the output of"))
        << twice.err.toStdString();
    ASSERT_TRUE(QFile::remove(folder.path("real/a-vantorel.png")));
  }
}

TEST(ComposeHostile, NamesAreBytesAndCannotForgeMessageLines) {
  Folder folder;
  const QByteArray latin1 = "caf\xe9.png";  // not UTF-8
  {
    const QByteArray path = QFile::encodeName(folder.dir.path()) + "/" + latin1;
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    const QByteArray png = smallPng();
    ASSERT_EQ(::write(fd, png.constData(), size_t(png.size())), png.size());
    ::close(fd);
  }
  const CliRun run = runComposer({latin1}, folder.dir.path());
  EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
  const DirectoryListing listing = listDirectory(folder.dir.path());
  bool found = false;
  for (const DirectoryEntry& entry : listing.entries)
    if (nativePath(entry.name) == "caf\xe9-vantorel.png") found = decodeImage(*readWholeFile(entry.path)).has_value();
  EXPECT_TRUE(found) << "the output keeps the input's bytes";
  // Run again over both, as a glob names them: the earlier picture is known for what it is.
  const CliRun again = runComposer({latin1, "caf\xe9-vantorel.png"}, folder.dir.path());
  EXPECT_EQ(again.exitCode, 0) << again.err.toStdString();
  EXPECT_EQ(again.err, "vantorel-compose: 'caf\\xe9-vantorel.png': skipped: it is this tool's picture of 'caf\\xe9.png' beside it\n");
  // Dropped on the window: the URL's bytes reach the file.
  QMimeData dropped;
  dropped.setUrls({QUrl::fromEncoded("file://" + (QFile::encodeName(folder.dir.path()) + "/" + latin1).toPercentEncoding("/"))});
  EXPECT_TRUE(imageFromMimeData(dropped).has_value());
  // QTemporaryDir cannot spell these names to remove them.
  for (const char* name : {"caf\xe9.png", "caf\xe9-vantorel.png"})
    ::unlink((QFile::encodeName(folder.dir.path()) + "/" + name).constData());

  const CliRun forged = runComposer({"a.png\nvantorel-compose: all 3 written"}, folder.dir.path());
  EXPECT_EQ(forged.exitCode, 1);
  EXPECT_EQ(forged.err.count('\n'), 1) << forged.err.toStdString();
  EXPECT_TRUE(forged.err.contains("'a.png\\nvantorel-compose: all 3 written': not found")) << forged.err.toStdString();
}

// Truncated and damaged files of formats whose libraries print on their own: only the tool's own
// line reaches standard error.
TEST(ComposeHostile, LibrariesSayNothingOnStandardError) {
  Folder folder;
  const QByteArray png = smallPng();
  ASSERT_TRUE(writeBytes(folder.path("cut.png"), png.left(png.size() - 20)));
  QByteArray scrambled = png;
  for (qsizetype i = 40; i < scrambled.size() - 12; i += 5) scrambled[i] = char(scrambled[i] ^ 0x33);
  ASSERT_TRUE(writeBytes(folder.path("scrambled.png"), scrambled));
  // 4 × 4 grey with 32-bit samples, which libtiff's reader does not handle.
  const QByteArray tiff = QByteArray::fromHex(
      "49492a0008000000090000010300010000000400000001010300010000000400000002010300010000002000000003010300010000"
      "000100000006010300010000000100000011010400010000007a00000015010300010000000100000016010300010000000400000017"
      "01040001000000400000000000000001020304010203040102030401020304010203040102030401020304010203040102030401020304"
      "010203040102030401020304010203040102030401020304");
  ASSERT_TRUE(writeBytes(folder.path("deep.tiff"), tiff));
  const CliRun run = runComposer({"cut.png", "scrambled.png", "deep.tiff"}, folder.dir.path());
  EXPECT_EQ(run.exitCode, 1);
  for (const QByteArray& line : run.err.split('\n'))
    if (!line.isEmpty()) {
      EXPECT_TRUE(line.startsWith("vantorel-compose: ")) << line.toStdString();
    }
  EXPECT_EQ(run.err.count('\n'), 3) << run.err.toStdString();
}

// The app, given a picture whose colour profile is damaged (Qt's profile parser warns about it)
// and then a missing file whose name holds a newline and a byte that is not UTF-8: standard
// error carries the app's own line about the second, quoted, and nothing about the first.
TEST(AppHostile, LibrariesSayNothingOnStandardErrorAndNamesStayOnOneLine) {
  Folder folder;
  QByteArray jpeg = flatPicture(24, 16, qRgb(200, 90, 30), "jpeg");
  ASSERT_FALSE(jpeg.isEmpty());
  const QByteArray profile = QByteArray("ICC_PROFILE\0\1\1", 14) + QByteArray(200, 'x');
  const quint16 length = quint16(profile.size() + 2);
  jpeg.insert(2, QByteArray("\xff\xe2", 2) + char(length >> 8) + char(length & 0xff) + profile);
  ASSERT_TRUE(writeBytes(folder.path("profile.jpg"), jpeg));

  int errPipe[2];
  ASSERT_EQ(::pipe(errPipe), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, errPipe[1], STDERR_FILENO);
  posix_spawn_file_actions_addclose(&actions, errPipe[0]);
  posix_spawn_file_actions_addchdir_np(&actions, QFile::encodeName(folder.dir.path()).constData());
  QByteArray program = VANTOREL_BINARY_DIR "/vantorel";
  QByteArray picture = "profile.jpg", missing = "gone\n\xff.png";
  char* argv[] = {program.data(), picture.data(), missing.data(), nullptr};
  std::vector<QByteArray> environment{"QT_QPA_PLATFORM=offscreen", "XDG_RUNTIME_DIR=" + folder.native(""),
                                      "HOME=" + folder.native(""), "LANG=C.UTF-8"};
  if (const char* path = std::getenv("PATH")) environment.push_back(QByteArray("PATH=") + path);
  std::vector<char*> envp;
  for (QByteArray& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, program.constData(), &actions, nullptr, argv, envp.data());
  posix_spawn_file_actions_destroy(&actions);
  ::close(errPipe[1]);
  ASSERT_EQ(spawned, 0);
  // The windows open in order, so once the line about the second file is out, the first has
  // been decoded and anything said about it has been said too.
  const QByteArray ours = "vantorel: 'gone\\n\\xff.png': no such file\n";
  QByteArray err;
  char buffer[4096];
  for (ssize_t got; !err.contains(ours) && (got = ::read(errPipe[0], buffer, sizeof buffer)) > 0;) err.append(buffer, got);
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
  ::close(errPipe[0]);
  EXPECT_TRUE(err.contains(ours)) << err.toStdString();
  EXPECT_FALSE(err.toLower().contains("icc")) << err.toStdString();
}

QByteArray bigFlatPng(int side) { return flatPicture(side, side, qRgb(90, 140, 210), "png"); }

// Three large pictures at once under a small budget take turns: the peak stays that of one job.
TEST(ComposeHostile, ParallelJobsStayWithinTheMemoryBudget) {
  Folder folder;
  const QByteArray png = bigFlatPng(6144);
  std::vector<QByteArray> arguments{"-j", "3"};
  for (const char* name : {"a.png", "b.png", "c.png"}) {
    ASSERT_TRUE(writeBytes(folder.path(name), png));
    arguments.push_back(name);
  }
#if defined(__SANITIZE_ADDRESS__)
  // The address sanitizer keeps freed blocks resident in its quarantine, which would count
  // every finished job's pixels as held; with the quarantine off the peak is the jobs' own.
  const QByteArray sanitizerOptions = qgetenv("ASAN_OPTIONS");
  ::setenv("ASAN_OPTIONS", (sanitizerOptions + ":quarantine_size_mb=0").constData(), 1);
#endif
  const CliRun one = runComposer({"a.png"}, folder.dir.path());
  ASSERT_EQ(one.exitCode, 0) << one.err.toStdString();
  ::setenv("VANTOREL_MEMORY_BUDGET_MB", "500", 1);
  const CliRun inTurn = runComposer(arguments, folder.dir.path());
  ::unsetenv("VANTOREL_MEMORY_BUDGET_MB");
#if defined(__SANITIZE_ADDRESS__)
  ::setenv("ASAN_OPTIONS", sanitizerOptions.constData(), 1);
#endif
  ASSERT_EQ(inTurn.exitCode, 0) << inTurn.err.toStdString();
  for (const char* name : {"a-vantorel.png", "b-vantorel.png", "c-vantorel.png"})
    EXPECT_TRUE(decodeImage(fileBytes(folder.path(name))).has_value()) << name;
  // Each job decodes 144 MiB of pixels; two at once would add at least that. Freed memory the
  // allocator keeps for the other worker threads accounts for some tens of MiB.
  EXPECT_LT(inTurn.peakResidentBytes, one.peakResidentBytes + (100 << 20))
      << inTurn.peakResidentBytes << " against one job's " << one.peakResidentBytes;
}

}  // namespace
}  // namespace vantorel
