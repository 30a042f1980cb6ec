// The page texts the analysis reads, taken from the real engine: the body markup serialiser
// over the live document, the source as loaded, frames, title and DIV ids.
#include <QSignalSpy>
#include <QTest>
#include <QWebEngineProfile>
#include <optional>

#include "korvane/shell/analysis_host.h"
#include "korvane/shell/page_browser.h"
#include "korvane/shell/tests/engine_test_main.h"

using korvane::shell::testing::At;
using korvane::shell::testing::Server;

namespace korvane::shell {

struct Texts {
  std::string body, source, frames, title;
  std::vector<std::string> divIds;
};

class PageMarkupTest : public QObject {
  Q_OBJECT

  std::unique_ptr<QWebEngineProfile> profile_;
  LinkListView view_;

  // Loads the page and takes one snapshot of it after it completed.
  std::optional<Texts> Load(const QString& url) {
    PageBrowser page(profile_.get());
    AnalysisHost host(&page, view_);
    QSignalSpy loaded(&page, &QWebEnginePage::loadFinished);
    host.DocumentStarted();
    page.load(QUrl(url));
    if (!loaded.wait(15000)) return std::nullopt;
    std::optional<Texts> texts;
    host.Run([&texts](PageAnalysis& a) {
      auto& p = a.Page();
      texts = Texts{p.BodyMarkup(), p.DocumentSource(), p.FramesSource(), p.DocumentTitle(), p.DivIds()};
    });
    (void)QTest::qWaitFor([&texts] { return texts.has_value(); }, 15000);
    return texts;
  }

 private slots:
  void initTestCase() { profile_ = std::make_unique<QWebEngineProfile>(); }
  void cleanupTestCase() { profile_.reset(); }

  void serialiser_data() {
    QTest::addColumn<QString>("html");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<QStringList>("absent");
    auto row = [](const char* name, const char* html, QStringList expected, QStringList absent = {}) {
      QTest::newRow(name) << QString::fromUtf8(html) << expected << absent;
    };
    row("element names upper case, simple values unquoted", "<div class=\"audioTime\">3:35</div>",
        {"<BODY><DIV class=audioTime>3:35</DIV>"});
    row("values with blanks or quotes stay quoted", "<div class='a b' title='say \"hi\"'>x</div>",
        {"<DIV class=\"a b\" title=\"say &quot;hi&quot;\">"});
    row("address attributes always quoted", "<a href=x.html>t</a><img src=p.gif><form action=go></form>",
        {"<A href=\"x.html\">t</A>", "<IMG src=\"p.gif\">", "<FORM action=\"go\"></FORM>"});
    row("PARAM attributes always quoted",
        "<object data=m.swf><param name=movie value=http://v.test/p.swf></object>",
        {"<OBJECT data=\"m.swf\"><PARAM name=\"movie\" value=\"http://v.test/p.swf\"></OBJECT>"});
    row("custom attributes quoted, name case from the source",
        "<span id=movie_rating movieId=12>r</span><embed FlashVars=\"a=1&b=2\">",
        {"<SPAN id=movie_rating movieId=\"12\">r</SPAN>", "<EMBED FlashVars=\"a=1&amp;b=2\">"});
    row("event handlers as written", "<img onclick=\"return operate(1,2,'h');\" width=5>",
        {"<IMG onclick=\"return operate(1,2,'h');\" width=5>"});
    row("empty values quoted, data attributes quoted", "<input value=\"\" data-id=5>",
        {"<INPUT value=\"\" data-id=\"5\">"});
    row("text escaped, script text raw", "<p>a &amp; b &lt; c&nbsp;d</p><script>if (1<2) x=\"&\";</script>",
        {"<P>a &amp; b &lt; c&nbsp;d</P>", "<SCRIPT>if (1<2) x=\"&\";</SCRIPT>"});
    row("the live document, not the source",
        "<div id=box></div><script>document.getElementById('box').innerHTML = '<b>late</b>';</script>",
        {"<DIV id=box><B>late</B></DIV>"});
    row("page scripts cannot tamper with the serialiser",
        "<i>kept</i><script>Array.prototype.join = function () { return 'hacked'; };"
        "String.prototype.toUpperCase = function () { return 'x'; };</script>",
        {"<BODY><I>kept</I><SCRIPT>Array.prototype"}, {"<BODY>hacked", "<x"});
  }

  void serialiser() {
    QFETCH(QString, html);
    QFETCH(QStringList, expected);
    QFETCH(QStringList, absent);
    static int n = 0;
    const std::string name = "markup" + std::to_string(++n) + ".html";
    Server()->WriteFile(name,
                        "<html><head><title>t</title></head><body>" + html.toStdString() + "</body></html>");
    const auto texts = Load(At("page.test", QString::fromStdString("/" + name)));
    QVERIFY(texts);
    for (const auto& e : expected)
      QVERIFY2(texts->body.find(e.toStdString()) != std::string::npos, texts->body.c_str());
    for (const auto& a : absent)
      QVERIFY2(texts->body.find(a.toStdString()) == std::string::npos, texts->body.c_str());
  }

  void sourceTitleDivsAndFrames() {
    Server()->WriteFile("inner.html", "<html><body><P Class=\"inner\">same origin</P></body></html>");
    Server()->WriteFile("other.html", "<html><body><p>other origin</p></body></html>");
    // windows-1251 bytes: the source reaches the analysis as UTF-8.
    Server()->WriteFile(
        "outer.html",
        "<html><head><meta charset=\"windows-1251\"><title>\xcf\xf0\xe8\xe2\xe5\xf2</title></head>"
        "<BODY><div id=\"a\"></div><DIV id=bad_browser>old</DIV><div></div>"
        "<iframe src=\"/inner.html\"></iframe><iframe src=\"http://elsewhere.test/other.html\"></iframe>"
        "<script>document.body.appendChild(document.createElement('div')).id = 'added';</script>"
        "</BODY></html>");
    const auto texts = Load(At("page.test", "/outer.html"));
    QVERIFY(texts);
    QCOMPARE(QString::fromStdString(texts->title), QStringLiteral("Привет"));
    QVERIFY2(texts->source.find("<title>Привет</title>") != std::string::npos, texts->source.c_str());
    QVERIFY(texts->source.find("<DIV id=bad_browser>old</DIV>") != std::string::npos);
    QVERIFY(texts->source.find("added\">") == std::string::npos);  // scripts' changes are not in it
    QCOMPARE(texts->divIds, (std::vector<std::string>{"a", "bad_browser", "", "added"}));
    QVERIFY2(texts->frames.find("same origin") != std::string::npos, texts->frames.c_str());
    QVERIFY(texts->frames.find("other origin") == std::string::npos);
    QVERIFY(texts->frames.find("\r\n") != std::string::npos);
  }
};

}  // namespace korvane::shell

int main(int argc, char** argv) {
  return korvane::shell::testing::RunEngineTests<korvane::shell::PageMarkupTest>(argc, argv);
}

#include "page_markup_test.moc"
