#pragma once

#include <QByteArray>
#include <QString>

class QWebView;

QString interimNewsDocument();
QString finalNewsDocument();
QByteArray newsBaseCss();

QByteArray buildNewsStyleSheet(const QString &artPath);
// The final document with the news style sheet inlined before "</head>".
QString finalNewsHtml(const QString &artPath);

void setupNewsView(QWebView *view, const QString &artPath);
void loadInterimNews(QWebView *view);
void loadFinalNews(QWebView *view, const QString &artPath);
