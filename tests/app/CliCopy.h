#pragma once

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTemporaryDir>

namespace quill::test {

// A copy of the built program laid out as an install lays it out: the program
// in <folder>/bin, its libraries and its codecs module where the program
// looks for them, relative to itself. Gives the program's path.
inline QString copyCliInto(const QString& folder, const QString& program = QStringLiteral(QUILLMARK_CLI_PATH))
{
    const QDir bin(folder + QStringLiteral("/bin"));
    const QString copy = bin.filePath(QFileInfo(program).fileName());
    const QDir libraries(QDir::cleanPath(bin.filePath(QStringLiteral(QUILLMARK_CODECS_FROM_BIN))));
    QDir().mkpath(bin.path());
    QDir().mkpath(libraries.path());
    QFile::copy(program, copy);
    QFile::setPermissions(copy, QFile::permissions(program));
    for (const char* library : {QUILLMARK_CODECS_PATH, QUILLMARK_CORE_PATH, QUILLMARK_IMAGES_PATH}) {
        const QString path = QString::fromUtf8(library);
        QFile::copy(path, libraries.filePath(QFileInfo(path).fileName()));
    }
    return copy;
}

// A copy of the program in a folder of its own, so a configuration stored
// beside the built program (naming a game whose palettes would colour the
// exports and decide what an import takes) cannot change what the tests see.
inline QString hermeticCli()
{
    static QTemporaryDir folder;
    static const QString copy = copyCliInto(folder.path());
    return copy;
}

} // namespace quill::test
