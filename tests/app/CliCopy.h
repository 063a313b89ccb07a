#pragma once

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTemporaryDir>

namespace quill::test {

// A copy of the built program laid out as an install lays it out: the program
// in <folder>/bin and its codecs module where the program looks for it,
// relative to itself. Gives the program's path.
inline QString copyCliInto(const QString& folder, const QString& program = QStringLiteral(QUILLMARK_CLI_PATH))
{
    const QDir bin(folder + QStringLiteral("/bin"));
    const QString copy = bin.filePath(QFileInfo(program).fileName());
    const QString codecs = QDir::cleanPath(bin.filePath(QStringLiteral(QUILLMARK_CODECS_FROM_BIN "/") +
                                                        QFileInfo(QStringLiteral(QUILLMARK_CODECS_PATH)).fileName()));
    QDir().mkpath(bin.path());
    QDir().mkpath(QFileInfo(codecs).path());
    QFile::copy(program, copy);
    QFile::setPermissions(copy, QFile::permissions(program));
    QFile::copy(QStringLiteral(QUILLMARK_CODECS_PATH), codecs);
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
