#pragma once
// What the two help views share: a web view over one help page of the bundle, "html" for English
// and "html-de" for the other on-screen languages, loaded at start and on every language change
// whether shown or not. Its page (ZebWebpage) keeps it inside the language's help folder.
// Main thread only; no lock.

#include <QString>
#include <QWidget>

class QWebView;
class ZebWebpage;

class ZebHelpView : public QWidget {
    Q_OBJECT

public:
    // 0 German, 1 English, 2 Czech, 3 Slovak.
    void LoadLanguagePage(int language);
    void LoadPage(const QString &path);
    // The German page.
    void LoadDefaultPage();

protected:
    // The page is made before the view's form, which the subclass then gives to AttachTo.
    ZebHelpView(QWidget *parent, const char *pageFile);
    void AttachTo(QWebView *view);

private:
    const char *m_pageFile;
    ZebWebpage *m_pWebPage = nullptr;
};
