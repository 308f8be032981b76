/*
 * Keeps the help view inside one folder. LoadPage notes the page's canonical folder, and
 * acceptNavigationRequest then lets a file open only if it lies there, hands clicked web links to
 * the desktop and refuses the rest.
 */
#include "zebwebpage.h"

#include <QDebug>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QNetworkRequest>
#include <QWebFrame>
#include <QWebView>

#include "dvbtext.h"
#include "zebplayermanager.h"

namespace {

const char kEnglishFolder[] = "html\\";
const char kGermanFolder[] = "html-de\\";

bool isWeb(const QUrl &url) {
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

}  // namespace

ZebWebpage::ZebWebpage(QObject *parent) : QWebPage(parent) {}

void ZebWebpage::AttachTo(QWebView *view) {
    view->setContextMenuPolicy(Qt::NoContextMenu);
    view->setPage(this);
}

QString ZebWebpage::LanguagePagePath(const QString &fileName, int language) {
    const char *folder = language == kEnglish ? kEnglishFolder : kGermanFolder;
    return ConvertSeparator(ZebPlayerManager::GetInstance()->GetResourcesPath() + QLatin1String(folder) + fileName);
}

void ZebWebpage::LoadPage(const QString &path) {
    // Set before load(), whose own request already has to pass InHelpFolder. A missing folder
    // gives an empty path, and then no page opens.
    m_helpFolder = QFileInfo(QFileInfo(path).absolutePath()).canonicalFilePath();
    // A local path stays a path: "#" or "?" in the bundle's folder names are not an address's parts.
    mainFrame()->load(QUrl::fromLocalFile(path));
}

bool ZebWebpage::InHelpFolder(const QUrl &url) const {
    if (m_helpFolder.isEmpty() || !url.isLocalFile()) return false;
    const QString file = QFileInfo(url.toLocalFile()).canonicalFilePath();
    // The slash ends the folder name: without it a file in "html-de" would count as lying in
    // "html".
    return !file.isEmpty() && file.startsWith(m_helpFolder + QLatin1Char('/'));
}

bool ZebWebpage::acceptNavigationRequest(QWebFrame *frame, const QNetworkRequest &request, NavigationType type) {
    const QUrl url = request.url();
    if (isWeb(url)) {
        // Only a real click opens the browser; a web address reached by a script or a redirect is
        // dropped silently.
        if (type == NavigationTypeLinkClicked) QDesktopServices::openUrl(url);
        return false;
    }
    if (InHelpFolder(url)) return QWebPage::acceptNavigationRequest(frame, request, type);
    qDebug() << "help page: refused" << url.toString();
    return false;
}
