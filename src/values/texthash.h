#pragma once

#include <QHash>
#include <QStringView>

// The hash of a text for a table the program builds from its own stored data, such as a ledger's
// account numbers. QHash seeds its hash at random and then hashes a text with AES instructions,
// which cost ten times a plain hash on some processors (and slow the vector code after them); a
// table whose keys all come from the program's own database needs no defence against chosen
// collisions, and looking a file's text up in it inserts nothing.
struct UnseededTextHash
{
    size_t operator()(QStringView text) const noexcept { return qHash(text, 0); }
};
