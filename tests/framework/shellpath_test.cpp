// ShellPath: for any file name, the shell reads the text back as exactly the path's bytes, and
// GetFolderItem(text, 1) finds the same file; nothing in a name ever runs as a command.
#include "framework/folderitem.h"
#include "tempfolder.h"

#include <gtest/gtest.h>

#include <cctype>
#include <optional>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace framework;
using kelvarotest::TempFolder;

namespace {

// label names the test; bytes is the file name placed in the temporary folder.
struct Name {
    const char *label;
    std::string_view bytes;
    // A file beside it that the name would match as a pattern, were it read as one.
    std::string_view sibling = {};
};

// Every name that tries to run something touches "canary" in the working folder of the shell.
const Name names[] = {
    {"blanks", "two  blanks and a tab\there"},
    {"single quotes", "it's 'quoted'"},
    {"double quotes", "say \"cheese\""},
    {"dollar", "$HOME and ${PATH}"},
    {"command substitution", "$(touch canary)"},
    {"backticks", "`touch canary`"},
    {"semicolon", "a;touch canary"},
    {"ampersand", "a&touch canary&"},
    {"pipe", "a|touch canary"},
    {"redirection", "a>canary<b"},
    {"globs", "*?[ab]{c,d}"},
    {"brackets beside what they match", "a[1].mpo", "a1.mpo"},
    {"star beside what it matches", "b*.mpo", "bx.mpo"},
    {"question mark beside what it matches", "c?.mpo", "cx.mpo"},
    {"newline", "line one\nline two"},
    {"newline alone", "\n"},
    {"newline then quote", "\n'\n\"\\"},
    {"carriage return", "carriage\rreturn"},
    {"leading dash", "-n"},
    {"backslashes", "back\\slash\\"},
    {"tilde and hash", "~user #comment"},
    {"bang", "!!"},
    {"utf8", "Gr\xC3\xBC\xC3\x9F""e \xE2\x82\xAC \xF0\x9F\x93\xB7"},
    {"not utf8", "\xFF\xFE"},
    {"lone continuation byte", "a\x80z"},
    {"control bytes", "\x01\x1B[31m\x7F"},
};

// Output of `<shell> -c command` run in folder with the given locale; nullopt if it did not run
// or failed.
std::optional<std::string> runShell(const char *shell, const std::string &command,
                                    const std::string &folder, const char *locale) {
    // Only standard output goes through the pipe; standard error stays with the test process.
    int out[2];
    if (pipe(out) != 0)
        return std::nullopt;
    const std::string localeSetting = std::string("LC_ALL=") + locale;
    char *const argv[] = {const_cast<char *>(shell), const_cast<char *>("-c"),
                          const_cast<char *>(command.c_str()), nullptr};
    // The child gets only LC_ALL and a fixed PATH, so the caller's environment cannot change how
    // the shell reads the text.
    char *const envp[] = {const_cast<char *>(localeSetting.c_str()),
                          const_cast<char *>("PATH=/usr/bin:/bin"), nullptr};
    const pid_t child = fork();
    if (child == 0) {
        // Working in folder makes any "touch canary" land where the test looks. Exit code 127 on a
        // failed setup makes the parent return nullopt.
        if (chdir(folder.c_str()) != 0 || dup2(out[1], 1) < 0)
            _exit(127);
        close(out[0]);
        close(out[1]);
        execve(shell, argv, envp);
        _exit(127);
    }
    // Closing the parent's write end lets read return 0 once the child side closes; otherwise the
    // loop would wait forever.
    close(out[1]);
    std::string output;
    char buffer[4096];
    // A read interrupted by a signal is retried, and any other error stops reading. The exit
    // status then decides the result.
    for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) != 0;) {
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            break;
        output.append(buffer, static_cast<size_t>(n));
    }
    close(out[0]);
    int status = 0;
    // A failed fork leaves no writer, so the loop ends at once and this check returns nullopt.
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0)
        return std::nullopt;
    return output;
}

class ShellPathOfName : public testing::TestWithParam<Name> {};

TEST_P(ShellPathOfName, ReadsBackAsTheSamePath) {
    TempFolder folder;
    // The item is made from the native path before the file exists on disk.
    const auto file = GetFolderItem(folder / GetParam().bytes, PathModeNative);
    // The file and any sibling are created. O_EXCL fails the test if both would share one path,
    // and an empty sibling is skipped.
    for (const std::string_view name : {GetParam().bytes, GetParam().sibling}) {
        if (name.empty())
            continue;
        const int fd = open((folder / name).c_str(), O_CREAT | O_WRONLY | O_EXCL, 0644);
        ASSERT_GE(fd, 0) << "could not make the file " << name;
        close(fd);
    }

    // The shell text, parsed back in shell mode, must give the same native path and an existing
    // file.
    const std::string shellText = file->ShellPath();
    const auto again = GetFolderItem(shellText, PathModeShell);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->NativePath(), file->NativePath());
    EXPECT_TRUE(again->Exists());

    // Absent shells are skipped. Each shell runs under C and C.UTF-8, since bytes from 0x80 may be
    // read differently in each.
    const char *shells[] = {"/bin/sh", "/bin/bash"};
    for (const char *shell : shells) {
        if (access(shell, X_OK) != 0)
            continue;
        for (const char *locale : {"C", "C.UTF-8"}) {
            // printf %s writes its argument unchanged with no newline added, so the output must
            // equal the path's bytes.
            const auto printed = runShell(shell, "printf %s " + shellText, folder.path(), locale);
            EXPECT_EQ(printed, std::optional<std::string>(file->NativePath()))
                << shell << " in " << locale << " given " << shellText;
        }
    }
    // The canary is checked only after every shell and locale has run the text.
    EXPECT_NE(access((folder / "canary").c_str(), F_OK), 0) << "a command in the name ran";
}

INSTANTIATE_TEST_SUITE_P(Names, ShellPathOfName, testing::ValuesIn(names),
                         [](const testing::TestParamInfo<Name> &info) {
                             std::string name;
                             for (const char c : std::string_view(info.param.label))
                                 name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             return name;
                         });

// Text fields show the shell path: a UTF-8 name must stay UTF-8 in it, while every sign the
// shell reads specially still gets its backslash.
TEST(ShellPathText, LeavesBytesFrom0x80AsTheyAreAndEscapesTheShellsSigns) {
    // Bytes from 0x80 stay bare while special signs get a backslash. A newline goes between single
    // quotes because a backslash before a newline is a line continuation, which the shell drops:
    // "a\\\nb" reads back as "ab" below.
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"/p/Gr\xC3\xBC\xC3\x9F" "e \xE2\x80\x93 \xE7\xAB\x8B\xE4\xBD\x93.MPO",
         "/p/Gr\xC3\xBC\xC3\x9F" "e\\ \xE2\x80\x93\\ \xE7\xAB\x8B\xE4\xBD\x93.MPO"},
        {"/p/\xFF\xFE\x80", "/p/\xFF\xFE\x80"},
        {"/p/it's a $(b) `c` & d;e", "/p/it\\'s\\ a\\ \\$\\(b\\)\\ \\`c\\`\\ \\&\\ d\\;e"},
        {"/p/a\nb", "/p/a'\n'b"},
        {"/p/A-z_0.9", "/p/A-z_0.9"},
    };
    for (const auto &[path, text] : cases)
        EXPECT_EQ(FolderItem(std::string(path)).ShellPath(), text);
}

TEST(GetFolderItemShellMode, ReadsQuotesAndEscapesAsTheShellDoes) {
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"/tmp/a\\ b", "/tmp/a b"},
        {"/tmp/'a b'", "/tmp/a b"},
        {"/tmp/'a\\b'", "/tmp/a\\b"},
        {"/tmp/\"a b\"", "/tmp/a b"},
        {"/tmp/\"a\\$b\\`c\\\"d\\\\e\"", "/tmp/a$b`c\"d\\e"},
        {"/tmp/\"a\\nb\"", "/tmp/a\\nb"},
        {"/tmp/\"$HOME\"", "/tmp/$HOME"},
        {"/tmp/a\\\nb", "/tmp/ab"},
        {"/tmp/\"a\\\nb\"", "/tmp/ab"},
        {"/tmp/'a\\\nb'", "/tmp/a\\\nb"},
        {"/tmp/a'\n'b", "/tmp/a\nb"},
        {"/tmp/a\\", "/tmp/a\\"},
        {"/tmp/''\"\"x", "/tmp/x"},
    };
    for (const auto &[text, path] : cases) {
        const auto item = GetFolderItem(text, PathModeShell);
        EXPECT_EQ(item ? item->NativePath() : "(nil)", path) << "from " << text;
    }
}

TEST(GetFolderItemShellMode, NilForAnUnterminatedQuoteOrNothing) {
    // An unterminated quote gives nil, including an escaped closing quote that leaves one open.
    // Text that reads as an empty path, such as '' or a backslash-newline, also gives nil.
    const std::string_view texts[] = {"/tmp/'a", "/tmp/\"a", "/tmp/\"a\\\"", "''", "\"\"", "\\\n"};
    for (const std::string_view text : texts)
        EXPECT_FALSE(GetFolderItem(text, PathModeShell)) << text;
}

}  // namespace
