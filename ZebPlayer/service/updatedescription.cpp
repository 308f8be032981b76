/*
 * Turns the XML text of an update description into lists of player and stick entries. Tree first
 * copies the upper levels of the document into a flat array of nodes; ReadInto then walks from the
 * root through "osx" and its groups to the entries and picks them by their product attribute. A
 * document that breaks off still yields the entries completed before the break, although Read then
 * returns false. Unreadable numbers become 0, and a bad digest or size marks the file's check as
 * malformed instead of dropping the entry.
 */
#include "updatedescription.h"

#include <QXmlStreamReader>

#include <vector>

namespace {

const char kPlayerProduct[] = "Brivo Vidlet Player";
const char kStickProduct[] = "Dongle";
constexpr int kSha256Bytes = 32;
// Enough decimal digits for any file this program takes, few enough never to overflow.
constexpr int kMaxSizeDigits = 18;
// Document element 1, "osx" 2, "Player"/"Stick" 3, an entry 4, its children 5: nothing deeper is
// read, so nothing deeper is kept.
constexpr int kKeptDepth = 5;

// A node of the part of the document the reader looks at. Text of blanks only is not a node.
struct Node {
    bool element = false;
    // Its end tag was read: a document that breaks off inside an element leaves it open.
    bool closed = false;
    QString name;
    QXmlStreamAttributes attributes;
    std::vector<size_t> children;
};

// Nodes refer to each other by index into one array, with index 0 for the document itself, so the
// links stay valid when the array grows.
class Tree {
public:
    // Builds what the text holds up to its end or its first error, which goes to `error`; false
    // for a document type declaration, which is refused before anything of it is kept.
    bool Build(const QString &text, QString &error) {
        nodes_.assign(1, Node{});  // the document
        QXmlStreamReader reader(text);
        // Names are compared as written, and a prefix that was never declared is no error.
        reader.setNamespaceProcessing(false);
        // The path of kept elements still open, innermost last; the document at its bottom is
        // never popped.
        std::vector<size_t> open{0};
        int depth = 0;
        while (!reader.atEnd()) {
            switch (reader.readNext()) {
            case QXmlStreamReader::DTD:
                error = QStringLiteral("a document type declaration is refused");
                nodes_.assign(1, Node{});
                return false;
            case QXmlStreamReader::StartElement:
                ++depth;
                // The depth counts every element, but only kept ones go onto the path. An element
                // at depth 6 is not pushed, and its end tag, also seen at depth 6, pops nothing,
                // so the end of its parent at depth 5 closes the right node.
                if (depth <= kKeptDepth) {
                    Node node;
                    node.element = true;
                    node.name = reader.qualifiedName().toString();
                    node.attributes = reader.attributes();
                    open.push_back(Add(open.back(), std::move(node)));
                }
                break;
            case QXmlStreamReader::EndElement:
                // Tested before the depth is lowered, so an end tag sees the same depth as its
                // start tag did.
                if (depth <= kKeptDepth) {
                    nodes_[open.back()].closed = true;
                    open.pop_back();
                }
                --depth;
                break;
            case QXmlStreamReader::Characters:
                if (reader.isWhitespace() && !reader.isCDATA()) break;
                [[fallthrough]];
            case QXmlStreamReader::Comment:
            case QXmlStreamReader::ProcessingInstruction:
            case QXmlStreamReader::EntityReference:
                // Text, comments and the like become empty placeholders. They count as children,
                // which matters where position does: playerEntry looks at the first child only.
                if (depth >= 1 && depth < kKeptDepth) Add(open.back(), Node{});
                break;
            default:
                break;
            }
        }
        if (reader.hasError()) {
            error = QStringLiteral("line %1, column %2: %3")
                         .arg(reader.lineNumber())
                         .arg(reader.columnNumber())
                         .arg(reader.errorString());
        }
        // A read error also ends in true: the nodes built so far remain usable, and the filled
        // error tells the caller that the document is incomplete.
        return true;
    }

    const Node &At(size_t index) const { return nodes_[index]; }
    // The document element, or the document itself when there is none (it has no children then).
    size_t Root() const {
        for (size_t child : nodes_[0].children) {
            if (nodes_[child].element) return child;
        }
        return 0;
    }

private:
    // The parent is looked up after push_back, because a reference taken earlier could dangle once
    // the vector moves its nodes.
    size_t Add(size_t parent, Node node) {
        nodes_.push_back(std::move(node));
        const size_t index = nodes_.size() - 1;
        nodes_[parent].children.push_back(index);
        return index;
    }

    std::vector<Node> nodes_;
};

bool sameName(const QString &name, const char *wanted) {
    return name.compare(QLatin1String(wanted), Qt::CaseInsensitive) == 0;
}

QString attribute(const Node &node, const char *name) {
    return node.attributes.value(QLatin1String(name)).toString();
}

// An empty text passes, so the caller has to test the length itself.
bool isHex(const QString &text) {
    for (QChar c : text) {
        if (!(c.isDigit() || (c >= QLatin1Char('a') && c <= QLatin1Char('f')) ||
              (c >= QLatin1Char('A') && c <= QLatin1Char('F'))))
            return false;
    }
    return true;
}

// An absent or empty attribute leaves its default, while one that is present but unreadable sets
// malformed. A caller can so tell a file without a check from one with a bad check.
UpdateFileCheck fileCheck(const Node &node) {
    UpdateFileCheck check;
    const QString digest = attribute(node, "sha256");
    if (!digest.isEmpty()) {
        // 32 bytes take 64 digits. The text is tested first because fromHex skips characters it
        // does not know instead of failing.
        if (digest.size() == 2 * kSha256Bytes && isHex(digest)) check.sha256 = QByteArray::fromHex(digest.toLatin1());
        else check.malformed = true;
    }
    const QString size = attribute(node, "size");
    if (!size.isEmpty()) {
        bool digits = size.size() <= kMaxSizeDigits;
        // isDigit() also accepts the digits of other scripts, hence the ASCII limit. A sign fails
        // too: "-5" is malformed.
        for (QChar c : size) digits = digits && c.isDigit() && c.unicode() < 0x80;
        if (digits) check.size = size.toLongLong();
        else check.malformed = true;
    }
    return check;
}

UpdateDescription::PlayerEntry playerEntry(const Tree &tree, const Node &entry) {
    UpdateDescription::PlayerEntry player;
    player.date = attribute(entry, "date");
    player.version = attribute(entry, "version");
    if (!entry.children.empty()) {
        const Node &first = tree.At(entry.children.front());
        // An entry whose first child is a comment or text keeps its date and version but gets no
        // URL and no check.
        if (first.element) {
            player.url = attribute(first, "url");
            player.check = fileCheck(first);
        }
    }
    return player;
}

UpdateDescription::StickVariant stickVariant(const Node &node) {
    UpdateDescription::StickVariant variant;
    variant.hardwareVersion = UpdateDescription::ReadNumber(attribute(node, "hardware_version"));
    variant.hardwareModel = UpdateDescription::ReadNumber(attribute(node, "hardware_model"));
    variant.url = attribute(node, "url");
    variant.softwareModel = UpdateDescription::ReadNumber(attribute(node, "software_model"));
    variant.oui = UpdateDescription::ReadNumber(attribute(node, "OUI"));
    variant.loadSequence = UpdateDescription::ReadNumber(attribute(node, "load_sequence"));
    variant.version = attribute(node, "version");
    if (node.element) variant.check = fileCheck(node);
    return variant;
}

}  // namespace

// An empty text, a character other than 0 to 9 and a value over 32 bits all give 0, which cannot
// be told from a written "0". "4294967295" is read as it stands, "4294967296" gives 0.
quint32 UpdateDescription::ReadNumber(const QString &text) {
    if (text.isEmpty()) return 0;
    quint64 value = 0;
    for (QChar c : text) {
        if (c.unicode() < '0' || c.unicode() > '9') return 0;
        value = value * 10 + static_cast<quint64>(c.unicode() - '0');
        // Tested after each digit, so the value never passes about 43 billion and the 64-bit sum
        // cannot overflow, however long the text is.
        if (value > 0xFFFFFFFFull) return 0;
    }
    return static_cast<quint32>(value);
}

bool UpdateDescription::Read(const QByteArray &text, UpdateDescription &out, QString *error) {
    QString problem;
    const bool read = ReadInto(text, out, problem);
    if (error) *error = problem;
    // ReadInto can succeed with a problem set, when the document broke off. The result is false
    // then, yet `out` holds the entries read before the break.
    return read && problem.isEmpty();
}

// Entries are appended and `out` is not emptied first, so an object used twice holds the entries
// of both texts.
bool UpdateDescription::ReadInto(const QByteArray &text, UpdateDescription &out, QString &problem) {
    if (text.size() > kMaxBytes) {
        problem = QStringLiteral("a description of %1 bytes is over the limit").arg(text.size());
        return false;
    }
    // The text ends at its first zero byte; anything behind it is not parsed.
    const int zero = text.indexOf('\0');
    Tree tree;
    if (!tree.Build(QString::fromUtf8(zero < 0 ? text : text.left(zero)), problem)) return false;
    for (size_t top : tree.At(tree.Root()).children) {
        const Node &osx = tree.At(top);
        // Several "osx" elements, or several groups in one, are all read, and their entries line
        // up in document order.
        if (!osx.element || !sameName(osx.name, "osx")) continue;
        for (size_t part : osx.children) {
            const Node &group = tree.At(part);
            if (sameName(group.name, "Player")) {
                for (size_t e : group.children) {
                    const Node &entry = tree.At(e);
                    // An entry the document breaks off in would offer a version without its file.
                    if (entry.closed && sameName(attribute(entry, "product"), kPlayerProduct)) {
                        out.players << playerEntry(tree, entry);
                    }
                }
            }
            if (sameName(group.name, "Stick")) {
                for (size_t s : group.children) {
                    const Node &entry = tree.At(s);
                    if (!entry.closed || !sameName(attribute(entry, "product"), kStickProduct)) continue;
                    StickEntry stick;
                    stick.date = attribute(entry, "date");
                    // Each child gives a variant, placeholders included: those have no attributes,
                    // so their numbers are 0 and their texts empty.
                    for (size_t d : entry.children) stick.variants << stickVariant(tree.At(d));
                    // An entry without children is added too, with an empty variant list.
                    out.sticks << stick;
                }
            }
        }
    }
    return true;
}
