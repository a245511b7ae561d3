#pragma once

#include <QHash>
#include <QStringView>

// The hash of a short text (an account number, a stored date) for a table the program builds from
// its own stored data. QHash seeds its hash at random and then hashes with AES instructions, which
// for a text of a few characters cost ten times a plain hash on some processors. A table whose
// keys all come from the program's own database needs no defence against chosen collisions, and
// looking a file's text up in it inserts nothing.
struct UnseededTextHash
{
    size_t operator()(QStringView text) const noexcept { return qHash(text, 0); }
};
