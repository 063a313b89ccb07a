#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace quill::test {

// Words in double quotes, as a command line names them (the stand-in's paths
// never hold a double quote).
inline QString quotedWords(const QStringList& words)
{
    QStringList quoted;
    for (const QString& word : words)
        quoted << QLatin1Char('"') + word + QLatin1Char('"');
    return quoted.join(QLatin1Char(' '));
}

// The stand-in (StandIn.cpp) started with the picture alone, as a setting or
// --with names it, takes its steps from the environment it inherits.
inline void setStandInSteps(const QStringList& steps)
{
    qputenv("QUILLMARK_STANDIN_STEPS", quotedWords(steps).toUtf8());
}

} // namespace quill::test
