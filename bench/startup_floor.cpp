// The floor for the start-up benchmark: a Qt Widgets program that shows a window
// with the main window's Japanese text (its menus, its information and version
// lines) in the program's font, and nothing else.
#include <QApplication>
#include <QFont>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QStringList>
#include <QVBoxLayout>

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  app.setFont(QFont(QStringList{QStringLiteral("IPAPGothic"), QStringLiteral("IPAGothic")}, 9));
  QMainWindow window;
  window.setWindowTitle(QStringLiteral("Brellix"));
  QMenu* menu = window.menuBar()->addMenu(QStringLiteral("ﾒﾆｭｰ(&M)"));
  for (const char* item : {"入力開始(&S)", "入力終了(&S)", "ﾀｽｸﾊﾞｰに入れる(&I)", "ｵﾌﾟｼｮﾝ(&O)", "ｶｽﾀﾑ符号の設定(&A)", "終了(&X)"}) {
    menu->addAction(QString::fromUtf8(item));
  }
  QMenu* help = window.menuBar()->addMenu(QStringLiteral("ﾍﾙﾌﾟ(&H)"));
  for (const char* item : {"ﾍﾙﾌﾟ(&H)", "ﾓｰﾙｽ符号一覧(&L)", "ﾊﾞｰｼﾞｮﾝ情報(&V)"}) help->addAction(QString::fromUtf8(item));
  auto* client = new QWidget(&window);
  auto* lines = new QVBoxLayout(client);
  lines->addWidget(new QLabel(QStringLiteral("ﾓｰﾙｽ符号で文字を入力するﾂｰﾙ"), client));
  lines->addWidget(new QLabel(QStringLiteral("Version 1.0.0"), client));
  lines->addWidget(new QLabel(QStringLiteral("ﾓｰﾄﾞ: ｼﾌﾄ ｺﾝﾄﾛｰﾙ ｵﾙﾄ"), client));
  window.setCentralWidget(client);
  window.show();
  return app.exec();
}
