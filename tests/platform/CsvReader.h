// A reader of comma-separated values (RFC 4180) for checking exported
// files: quoted fields with doubled quotes and line breaks, CRLF or LF
// lines, an optional UTF-8 byte-order mark.
#pragma once

#include <QByteArray>
#include <QList>
#include <QStringList>

QList<QStringList> ParseCsv(const QByteArray &bytes);
