/*
 * Lets gtest failure messages show the Qt strings, byte arrays, string lists, places and persons
 * that tests compare as readable text: strings quoted, lists bracketed, app values as their JSON.
 */
#pragma once

#include "store/person.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <ostream>

// Readable gtest failure messages for the Qt and app values tests compare.
inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

inline void PrintTo(const QByteArray &bytes, std::ostream *out)
{
    *out << '"' << bytes.toStdString() << '"';
}

// An item that itself contains ", " reads as two items.
inline void PrintTo(const QStringList &list, std::ostream *out)
{
    *out << '[' << list.join(QStringLiteral(", ")).toStdString() << ']';
}

inline void PrintTo(const Place &place, std::ostream *out)
{
    *out << place.toJson().dump() << " label " << place.label.toStdString();
}

inline void PrintTo(const Person &person, std::ostream *out)
{
    *out << person.toJson().dump();
}
