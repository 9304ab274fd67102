// sxfmif: converts between SXF map files and MapInfo MIF/MID pairs.
#include "Cli.h"

#include "util/Error.h"
#include "util/FileSystem.h"
#include "util/Interrupt.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#ifdef _WIN32
#include <io.h>
#include <windows.h>
// shellapi.h needs windows.h first.
#include <shellapi.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {

bool gErrTerminal = false;

// Says that the run was interrupted and ends the process; called once the
// temporary files of the running conversions are removed, so that an
// interrupted run leaves nothing behind.
extern "C" void EndInterrupted() noexcept {
    static const char plain[] = "sxfmif: interrupted\n";
    static const char terminal[] = "\r\033[Ksxfmif: interrupted\n";
#ifdef _WIN32
    if (gErrTerminal) ::_write(2, terminal, sizeof terminal - 1);
    else ::_write(2, plain, sizeof plain - 1);
#else
    ssize_t ignored = gErrTerminal ? ::write(2, terminal, sizeof terminal - 1) : ::write(2, plain, sizeof plain - 1);
    (void)ignored;
#endif
    ::_exit(130);
}

// Stops the conversions from making files; the run ends at once, or as soon
// as the files being made or put in place are so.
extern "C" void OnInterrupt(int sig) {
#ifdef _WIN32
    std::signal(sig, OnInterrupt);
#else
    (void)sig;
#endif
    sxfmif::InterruptRun(EndInterrupted);
}

void InstallHandlers() {
#ifdef _WIN32
    gErrTerminal = ::_isatty(2) != 0;
    std::signal(SIGINT, OnInterrupt);
    std::signal(SIGTERM, OnInterrupt);
    std::signal(SIGBREAK, OnInterrupt);
#else
    gErrTerminal = ::isatty(2) != 0;
    struct sigaction sa {};
    sa.sa_handler = OnInterrupt;
    // The handler may return (while a file is being made): the calls it
    // came between go on.
    sa.sa_flags = SA_RESTART;
    sigfillset(&sa.sa_mask);
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) ::sigaction(sig, &sa, nullptr);
    // A file-size limit reached while writing then fails the write (EFBIG),
    // which is reported and cleaned up like any other write error, instead
    // of killing the process and leaving its temporary files behind.
    std::signal(SIGXFSZ, SIG_IGN);
    // A standard stream that was closed stays taken (by a descriptor that
    // cannot be written), so that no file opened later becomes "stdout" and
    // receives the printed lines; writing to it then fails and is reported.
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) == -1 && errno == EBADF) {
            const int null = ::open("/dev/null", O_RDONLY);
            if (null >= 0 && null != fd) {
                ::dup2(null, fd);
                ::close(null);
            }
        }
    }
#endif
}

// The arguments as UTF-8 (on Windows they are taken from the wide command line).
std::vector<std::string> Arguments(int argc, char** argv) {
    std::vector<std::string> args;
#ifdef _WIN32
    (void)argv;
    int n = 0;
    wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &n);
    if (wide) {
        for (int i = 0; i < n; ++i) args.push_back(sxfmif::Utf8FromPath(std::filesystem::path(wide[i])));
        ::LocalFree(wide);
        return args;
    }
#endif
    for (int i = 0; i < argc; ++i) args.emplace_back(argv[i]);
    return args;
}

// Everything printed must have reached standard output: a full disk or a
// closed stream is a failure, not a silent success.
bool StdoutWritten() {
    errno = 0;
    const bool ok = std::fflush(stdout) == 0 && !std::ferror(stdout);
    if (!ok) {
        const int err = errno;
        std::string line = "sxfmif: cannot write the output";
        if (err) line += std::string(": ") + std::strerror(err);
        std::fputs((line + "\n").c_str(), stderr);
    }
    return ok;
}

} // namespace

int main(int argc, char** argv) {
    InstallHandlers();
#ifdef _WIN32
    ::SetConsoleOutputCP(CP_UTF8);
#endif
    return sxfmif::cli::RunCli(Arguments(argc, argv), {std::cout, std::cerr, gErrTerminal, StdoutWritten});
}
