/*
 * Decides which byte strings may name a frame and makes such a name from a picture's file name.
 * Names are held as bytes and turned into text only for messages and comparison of spelling. A
 * derived name goes through the same check as any other, but whether it is already taken is a
 * separate question, asked against a list of names with letter case ignored. Nothing here keeps
 * state; a refusal comes back as an error worded for the user.
 */
#include "core/pix/PixEdit.h"

#include "core/pix/PixLayout.h"

#include <QFileInfo>

namespace quill {

QString frameNameText(QByteArrayView name)
{
    // Latin-1 gives every byte one character, so even a name that is about to be refused can be
    // shown in the message.
    return QString::fromLatin1(name.data(), name.size());
}

Status checkFrameName(QByteArrayView name)
{
    if (name.isEmpty())
        return Error{QStringLiteral("A frame name cannot be empty.")};
    if (name.size() > kMaxFrameNameLength)
        return Error{QStringLiteral("\"%1\" is %2 characters long; a frame name has at most %3, as the game's own do.")
                         .arg(frameNameText(name)).arg(name.size()).arg(kMaxFrameNameLength)};
    for (const char c : name) {
        // Tested before the range below, which starts at '!' and would let it through.
        if (c == '!')
            return Error{QStringLiteral("\"%1\" holds a '!', which ends a frame name for the game.").arg(frameNameText(name))};
        if (c < '!' || c > '~')
            return Error{QStringLiteral("\"%1\" holds a character other than visible ASCII (letters, digits, "
                                        "punctuation; no spaces).").arg(frameNameText(name))};
    }
    return {};
}

bool sameFrameName(QByteArrayView a, QByteArrayView b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

Status checkNameUnused(const QList<QByteArray>& names, QByteArrayView name, int except)
{
    for (int k = 0; k < names.size(); ++k) {
        // `except` is an index left out of the search, so a frame can be compared with all the
        // others but not itself; an index outside the list leaves out none.
        if (k == except || !sameFrameName(names[k], name))
            continue;
        const QString other = frameNameText(names[k]);
        const QString sameCase = other == frameNameText(name) ? QString()
            : QStringLiteral(" (the game does not tell letter case apart in names)");
        return Error{QStringLiteral("The file already has a frame named \"%1\" (#%2)%3; a second could not be chosen by name.")
                         .arg(other).arg(k).arg(sameCase)};
    }
    return {};
}

Result<QByteArray> frameNameForPicture(const QString& picturePath)
{
    const QString fileName = QFileInfo(picturePath).fileName();
    // Only the last dot counts: "a.b.png" gives "A.B.PIX", while ".png" leaves an empty base and
    // is refused.
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    const QString base = dot >= 0 ? fileName.left(dot) : fileName;
    if (base.isEmpty())
        return Error{QStringLiteral("%1: there is no name before the extension to name a frame by.").arg(fileName)};
    // Has to come before toLatin1(), which puts a substitute in place of characters it cannot
    // hold, and that could pass checkFrameName.
    for (const QChar c : base) {
        if (c.unicode() > 0x7e)
            return Error{QStringLiteral("%1: a frame name is ASCII, and this file's name is not.").arg(fileName)};
    }
    const QByteArray name = base.toUpper().toLatin1() + QByteArrayLiteral(".PIX");
    // The length limit covers the added ".PIX" too, so the base may have at most
    // kMaxFrameNameLength - 4 characters.
    if (Status valid = checkFrameName(name); !valid)
        return valid.failure().reworded(QStringLiteral("%1 gives no frame name: %2").arg(fileName, valid.error()));
    return name;
}

} // namespace quill
