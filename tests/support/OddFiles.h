#pragma once

#include <cerrno>
#include <cstring>
#include <ostream>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "base/Types.h"

// Names with image extensions that are not regular files. Opening a pipe
// for reading waits for a writer, and so does a link to one; reading a
// terminal waits for input.
enum class TOddKind { Pipe, Socket, LinkToNull, LinkToZero, LinkToTty, LinkToPipe, DanglingLink };

struct TOddFile {
    const char* Name;
    TOddKind Kind;
    // What a refused open says, or nullptr where it depends on the machine
    // (a terminal opens only where the process has one).
    const char* Reason;
};

inline void PrintTo(const TOddFile& f, std::ostream* os) { *os << f.Name; }

inline const TOddFile OddFiles[] = {
    {"pipe.jpg", TOddKind::Pipe, "It is not a regular file."},
    {"socket.png", TOddKind::Socket, "No such device or address."},
    {"null.bmp", TOddKind::LinkToNull, "It is not a regular file."},
    {"zero.jpeg", TOddKind::LinkToZero, "It is not a regular file."},
    {"tty.jpg", TOddKind::LinkToTty, nullptr},
    {"pipe-link.png", TOddKind::LinkToPipe, "It is not a regular file."},
    {"dangling.emf", TOddKind::DanglingLink, "No such file or directory."},
};

// Makes `file` in `folder`; an empty text, or what failed.
inline String MakeOddFile(const String& folder, const TOddFile& file)
{
    const String path = folder + "/" + file.Name;
    auto failed = [&](const char* what) { return String(what) + " " + path + ": " + std::strerror(errno); };
    switch (file.Kind) {
    case TOddKind::Pipe: return mkfifo(path.c_str(), 0644) == 0 ? String() : failed("mkfifo");
    case TOddKind::Socket: {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        if (path.size() >= sizeof address.sun_path) return "socket path too long: " + path;
        std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
        const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        if (fd < 0) return failed("socket");
        const bool bound = bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
        const String error = bound ? String() : failed("bind");
        close(fd);  // the name stays
        return error;
    }
    case TOddKind::LinkToNull: return symlink("/dev/null", path.c_str()) == 0 ? String() : failed("symlink");
    case TOddKind::LinkToZero: return symlink("/dev/zero", path.c_str()) == 0 ? String() : failed("symlink");
    case TOddKind::LinkToTty: return symlink("/dev/tty", path.c_str()) == 0 ? String() : failed("symlink");
    case TOddKind::LinkToPipe:
        if (mkfifo((folder + "/pipe-target").c_str(), 0644) != 0) return failed("mkfifo");
        return symlink("pipe-target", path.c_str()) == 0 ? String() : failed("symlink");
    case TOddKind::DanglingLink:
        // Into a missing folder, so that not even a create can follow it.
        return symlink("missing/target.emf", path.c_str()) == 0 ? String() : failed("symlink");
    }
    return "unknown kind";
}
