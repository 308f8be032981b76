#include "channellogo.h"

#include <QLabel>
#include <QPixmap>

#include "dvbtext.h"
#include "playlistdatabase.h"

namespace {

const char kDefaultLogoMarker[] = "DefaultLogo";

QString SkinMarker() { return ConvertSeparator(QStringLiteral("\\Resources\\skin")); }

}  // namespace

QString ChannelLogo::Path(const ChannelsItem &item, const QString &skinPath) {
    const QString path = item.logPicData
                             ? QStringLiteral("%1/ChannelLogo/%2").arg(skinPath, QString::fromLocal8Bit(item.logPicData))
                             : QStringLiteral("%1/ChannelLogo/DefaultLogo.svg.png").arg(skinPath);
    return ConvertSeparator(path);
}

bool ChannelLogo::NamesChannel(const QString &path) { return path.contains(QLatin1String(kDefaultLogoMarker)); }

QString ChannelLogo::ChannelName(const ChannelsItem &item) { return DvbStringToQString(item.channelsName); }

void ChannelLogo::ShowPathOrText(QLabel *label, const QString &text) {
    label->setTextFormat(Qt::PlainText);
    if (text.contains(SkinMarker())) {
        label->setPixmap(QPixmap(text));
        return;
    }
    label->setText(text);
}

void ChannelLogo::Show(QLabel *label, const ChannelsItem &item, const QString &skinPath) {
    const QString path = Path(item, skinPath);
    if (NamesChannel(path)) {
        label->setTextFormat(Qt::PlainText);
        label->setText(ChannelName(item));
        return;
    }
    ShowPathOrText(label, path);
}
