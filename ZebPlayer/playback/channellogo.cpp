/*
 * Puts a channel into a label, as its logo picture or, when the path leads to the default logo, as
 * its name. Show() gets the path from Path() and hands it to ShowPathOrText(), which tells a
 * picture path from plain text by the skin folder in it.
 */
#include "channellogo.h"

#include <QLabel>
#include <QPixmap>

#include "dvbtext.h"
#include "playlistdatabase.h"

namespace {

const char kDefaultLogoMarker[] = "DefaultLogo";

// Converted in the same way as the result of Path(), so that the separators match in the search.
QString SkinMarker() { return ConvertSeparator(QStringLiteral("\\Resources\\skin")); }

// The deleted list brings its logo names back from its file as they stand there: one with a
// separator would pick a file outside the logo folder.
bool InLogoFolder(const QString &name) {
    return !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\'));
}

}  // namespace

QString ChannelLogo::Path(const ChannelsItem &item, const QString &skinPath) {
    const QString logo = item.logPicData ? QString::fromLocal8Bit(item.logPicData) : QString();
    // "one.png" gives "<skin>/ChannelLogo/one.png"; a null name or "sub/one.png" gives the default
    // logo.
    const QString path = item.logPicData && InLogoFolder(logo)
                             ? QStringLiteral("%1/ChannelLogo/%2").arg(skinPath, logo)
                             : QStringLiteral("%1/ChannelLogo/DefaultLogo.svg.png").arg(skinPath);
    return ConvertSeparator(path);
}

bool ChannelLogo::NamesChannel(const QString &path) { return path.contains(QLatin1String(kDefaultLogoMarker)); }

QString ChannelLogo::ChannelName(const ChannelsItem &item) { return DvbStringToQString(item.channelsName); }

void ChannelLogo::ShowPathOrText(QLabel *label, const QString &text) {
    // Otherwise QLabel would guess the format, and a text that looks like markup would be rendered
    // as such.
    label->setTextFormat(Qt::PlainText);
    if (text.contains(SkinMarker())) {
        label->setPixmap(QPixmap(text));
        return;
    }
    label->setText(text);
}

void ChannelLogo::Show(QLabel *label, const ChannelsItem &item, const QString &skinPath) {
    const QString path = Path(item, skinPath);
    // Tested first, since ShowPathOrText would load a default logo under the skin folder as a
    // picture.
    if (NamesChannel(path)) {
        label->setTextFormat(Qt::PlainText);
        label->setText(ChannelName(item));
        return;
    }
    ShowPathOrText(label, path);
}
