// Owns the X clipboard as a browser or a spreadsheet does, offering several
// forms of one copy at once: clipboard_owner TYPE=FILE... ("text/plain" is
// also offered as UTF8_STRING and STRING). Prints "owned" once it owns the
// clipboard, and ends when another program takes it.
#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QMimeData>
#include <QTextStream>

int main(int argc, char *argv[])
{
    const QGuiApplication application(argc, argv);
    auto *offered = new QMimeData;
    for (const QString &argument : QGuiApplication::arguments().mid(1)) {
        const qsizetype at = argument.lastIndexOf(u'=');
        QFile file(argument.mid(at + 1));
        if (at < 0 || !file.open(QIODevice::ReadOnly))
            return 2;
        offered->setData(argument.left(at), file.readAll());
    }
    QClipboard *clipboard = QGuiApplication::clipboard();
    clipboard->setMimeData(offered);
    if (!clipboard->ownsClipboard())
        return 1;
    QObject::connect(clipboard, &QClipboard::dataChanged, &application, [clipboard] {
        if (!clipboard->ownsClipboard())
            QGuiApplication::quit();
    });
    QTextStream(stdout) << "owned" << Qt::endl;
    return QGuiApplication::exec();
}
