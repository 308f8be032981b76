#pragma once
// The folder a target writes its files into, made on the first call and removed at exit; Qt's
// messages are silenced with it. In memory where there is such a folder: the files are written for
// every input, which on disk took most of each run.

#include <QDir>
#include <QString>

#include <stdlib.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace zeb::fuzz {

inline std::string &scratchFolderName() {
    static std::string name;
    return name;
}

inline void removeScratchFolder() { QDir(QString::fromStdString(scratchFolderName())).removeRecursively(); }

inline void quietMessages(QtMsgType, const QMessageLogContext &, const QString &) {}

// The folder's path without a separator at its end; `name` is used on the first call only.
inline QString ScratchFolder(const char *name) {
    static const QString path = [name] {
        std::string folder;
        for (const char *root : {"/dev/shm/", "/tmp/"}) {
            if (access(root, W_OK) != 0) continue;
            std::string pattern = std::string(root) + name + "-XXXXXX";
            if (mkdtemp(pattern.data())) {
                folder = pattern;
                break;
            }
        }
        if (folder.empty()) std::abort();
        scratchFolderName() = folder;
        std::atexit(removeScratchFolder);
        qInstallMessageHandler(quietMessages);
        return QString::fromStdString(folder);
    }();
    return path;
}

}  // namespace zeb::fuzz
