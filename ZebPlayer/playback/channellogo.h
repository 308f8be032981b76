#pragma once
// Logo or name of a play-list entry, as the now-playing panels and the antenna dialog show it: the
// logo file under the skin's "ChannelLogo" folder, or the channel's name where the entry names the
// default logo. A name is shown as plain text and never used to load a file. Main thread only.

#include <QString>

class QLabel;
struct ChannelsItem;

class ChannelLogo {
public:
    // The logo path of the entry: its own logo file, or the default logo without one.
    static QString Path(const ChannelsItem &item, const QString &skinPath);
    // Whether a logo path stands for the channel's name (the default logo).
    static bool NamesChannel(const QString &path);
    static QString ChannelName(const ChannelsItem &item);
    // A path under the skin folder shows as a picture (empty when the file does not load); any
    // other text as plain text.
    static void ShowPathOrText(QLabel *label, const QString &text);
    // The entry's logo picture, or its name as plain text.
    static void Show(QLabel *label, const ChannelsItem &item, const QString &skinPath);
};
