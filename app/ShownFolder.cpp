/*
 * Without arguments, the executable's folder is shown. Otherwise the first argument is checked to
 * exist, resolved to an absolute path and opened once to prove it can be read.
 */
#include "app/ShownFolder.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <dirent.h>

#include "base/Exceptions.h"
#include "base/FileSystem.h"
#include "base/SysUtils.h"

String FolderFromCommandLine()
{
    if (ParamCount() == 0) return ExtractFileDir(ParamStr(0));
    const String argument = ParamStr(1);
    if (!DirectoryExists(argument)) throw Exception("Cannot show " + argument + ": no such folder");
    // Absolute: loads change the current directory.
    char resolved[PATH_MAX];
    // A failure of realpath or of opendir leaves dir null, and errno from that call names the
    // cause.
    DIR* dir = realpath(argument.c_str(), resolved) != nullptr ? opendir(resolved) : nullptr;
    if (dir == nullptr) throw Exception("Cannot show " + argument + ": " + std::strerror(errno));
    closedir(dir);
    return resolved;
}
