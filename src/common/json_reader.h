#pragma once

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonParseError>

// Reader of JSON that comes from outside: actuator datagrams and downloaded
// data files in the tool, requests in the actuator simulator. It knows
// nothing of the actuators' formats, so the simulator shares it and stays an
// independent speaker of those formats all the same.
//
// Qt 5.15's QJsonDocument::fromJson leaks the earlier value of a key that an
// object repeats when that value is an array or an object (about 160 bytes a
// time), so a peer repeating keys could grow the reader's memory without bound.
// The reader removes every earlier member of a repeated key before Qt sees
// the text. Qt keeps the last member of a repeated key, so the document read
// is the one Qt would have made; only the leak is gone.

// QJsonDocument::fromJson of `text` without the earlier members of repeated
// keys. Text whose brackets or strings do not close is refused here, with
// the error set, without reaching Qt's parser (it would refuse it too); so is
// a string holding a raw NUL byte, which Qt would read.
QJsonDocument read_json_document(QByteArray const& text, QJsonParseError* error = nullptr);

// The text with every earlier member of a repeated key removed; the text
// itself when no key repeats. False (and `out` untouched) when the text's
// brackets or strings do not close or a string holds a raw NUL byte;
// `error_offset` then says where.
bool json_without_repeated_keys(QByteArray const& text, QByteArray& out, int* error_offset = nullptr);
