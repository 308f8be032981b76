#pragma once
// The update description "updateTVPlayer.xml" as its reader finds it: the counting player entries
// and stick entries in document order, each with what its attributes say, and a file check for
// every download address. The reader is a pure function of the bytes (no file, no preference), so
// the update manager applies what it found and the fuzz target reads it alone. Any thread; no
// shared state.

#include <QByteArray>
#include <QList>
#include <QString>

// What the description says of one file besides its address: "sha256" (64 hex digits) and "size"
// (bytes). An attribute that is present but not of that form makes the file unusable.
struct UpdateFileCheck {
    QByteArray sha256;  // 32 bytes, or empty when the description gives none
    qint64 size = -1;   // -1 when the description gives none
    bool malformed = false;

    bool operator==(const UpdateFileCheck &other) const {
        return sha256 == other.sha256 && size == other.size && malformed == other.malformed;
    }
};

class UpdateDescription {
public:
    // The description's text is read up to this many bytes; a longer one is refused whole.
    static constexpr int kMaxBytes = 1 << 20;

    struct PlayerEntry {
        QString date;
        QString version;
        QString url;
        UpdateFileCheck check;
    };
    // One firmware variant: a child node of a stick entry, element or not (a node that is not an
    // element reads as all empty and 0).
    struct StickVariant {
        quint32 hardwareVersion = 0;
        quint32 hardwareModel = 0;
        QString url;
        quint32 softwareModel = 0;
        quint32 oui = 0;
        quint32 loadSequence = 0;
        QString version;
        UpdateFileCheck check;
    };
    struct StickEntry {
        QString date;
        QList<StickVariant> variants;
    };

    // Reads the text (UTF-8, up to its first zero byte). A parse error keeps what was read before
    // it and names line and column in `error`; a document type declaration (entity expansion) is
    // refused before anything is read, as is a text over kMaxBytes. True when nothing went wrong.
    static bool Read(const QByteArray &text, UpdateDescription &out, QString *error = nullptr);

    // Unsigned 32-bit decimal; empty, not a number or beyond 32 bits reads as 0.
    static quint32 ReadNumber(const QString &text);

    QList<PlayerEntry> players;
    QList<StickEntry> sticks;

private:
    // False when nothing was read; `problem` names what went wrong, also after a partial read.
    static bool ReadInto(const QByteArray &text, UpdateDescription &out, QString &problem);
};
