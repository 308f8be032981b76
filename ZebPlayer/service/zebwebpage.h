#pragma once
// The web page of the help views (the FAQ and the manual). Inside the view it opens only files
// whose canonical path lies in the folder of the page it was told to load, the language's help
// folder, so links to other folders ("../", "file:///etc/passwd") lead nowhere; a clicked http or
// https link opens in the desktop's browser (QDesktopServices, whose URL handler tests replace)
// while the view keeps its page; every other address is refused.
// Main thread only; no lock. Loading runs inside the web engine.

#include <QString>
#include <QWebPage>

class QWebView;

class ZebWebpage : public QWebPage {
    Q_OBJECT

public:
    static constexpr int kEnglish = 1;

    explicit ZebWebpage(QObject *parent = nullptr);

    // Becomes the view's page; the view offers no context menu.
    void AttachTo(QWebView *view);
    // The help page `fileName` of the on-screen language: the folder "html" for English (1),
    // "html-de" for every other language, in the bundle's resources.
    static QString LanguagePagePath(const QString &fileName, int language);
    // Loads a local file; its folder becomes the help folder.
    void LoadPage(const QString &path);
    // The canonical help folder; empty before a page was loaded or when the folder is missing.
    QString HelpFolder() const { return m_helpFolder; }

    bool acceptNavigationRequest(QWebFrame *frame, const QNetworkRequest &request, NavigationType type) override;

private:
    bool InHelpFolder(const QUrl &url) const;

    QString m_helpFolder;
};
