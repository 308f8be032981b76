/*
 * Hands page loads to a ZebWebpage owned as a child object. The page file pointer is stored
 * without a copy, so its text must outlive the view, as the subclasses' literals do.
 */
#include "zebhelpview.h"

#include "zebplayermanager.h"
#include "zebwebpage.h"

ZebHelpView::ZebHelpView(QWidget *parent, const char *pageFile) : QWidget(parent), m_pageFile(pageFile) {
    m_pWebPage = new ZebWebpage(this);
}

void ZebHelpView::AttachTo(QWebView *view) { m_pWebPage->AttachTo(view); }

void ZebHelpView::LoadLanguagePage(int language) {
    LoadPage(ZebWebpage::LanguagePagePath(QLatin1String(m_pageFile), language));
}

void ZebHelpView::LoadPage(const QString &path) { m_pWebPage->LoadPage(path); }

void ZebHelpView::LoadDefaultPage() {
    LoadPage(ZebPlayerManager::GetInstance()->GetHtmlPath() + QLatin1String(m_pageFile));
}
