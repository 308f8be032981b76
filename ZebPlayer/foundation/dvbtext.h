#pragma once
// DVB text of the service information (EN 300 468 annex A) to display strings, the default table
// ISO/IEC 6937 to UTF-8 and back, backslash resource paths to platform paths, and the frequency to UHF
// channel table of the manual scan page.

#include <QByteArray>
#include <QHash>
#include <QString>

// Null or empty gives " ". Reads up to the terminating NUL.
QString DvbStringToQString(const char *text);

// The same for a text whose length is known (service records carry it, and their name fields have
// no terminator when full): reads at most `length` bytes, decodes the three-byte selector
// 0x10 0x00 n with ISO 8859-n, and the two-byte table 0x11, whose letters hold zero bytes.
QString DvbStringToQString(const char *text, int length);

// Whether a text is in a form whose characters hold zero bytes (0x10 0x00 n, the two-byte table
// 0x11), so that it does not end at its first NUL.
bool HoldsZeroBytes(const char *text, int length);

// A service name of at most `length` bytes as a NUL-terminated DVB text that reads as the same
// name: the forms that hold zero bytes (0x10 0x00 n and the two-byte table 0x11) become UTF-8
// under 0x15; any other name is kept byte for byte up to its NUL.
QByteArray TerminatedServiceName(const char *text, int length);

// Converts NUL-terminated ISO/IEC 6937 text into `output` (never more than `size` bytes, NUL
// included); returns the bytes written before the NUL, or 0 when the text needed no conversion
// (pure ASCII, or UTF-8 already) or did not fit at all.
int ConvertIso6937ToUtf8(const unsigned char *input, unsigned char *output, int size);

// The text in the default table (ISO/IEC 6937), whole characters up to maxBytes; empty when a
// character has no form in it.
QByteArray ConvertToIso6937(const QString &text, int maxBytes);

// Appends a code point below 0x10000 in UTF-8 when it fits in `room`; a code point that does not
// fit is skipped.
void AppendUtf8CodePoint(unsigned char *&position, int &room, unsigned int codePoint);

QString ConvertSeparator(const QString &path);

// Frequency in kHz ("474000") to UHF channel number ("21"); filled by the manual scan page.
extern QHash<QString, QString> g_FrequencyChannelHash;
