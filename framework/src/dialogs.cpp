// The dialog provider: Qt's message box, file dialog and URL opener in the program; the scripted
// provider that tests install instead.
#include "framework/dialogs.h"

#include "framework/filetype.h"
#include "framework/strings.h"

#include <QByteArray>
#include <QDesktopServices>
#include <QFile>
#include <QFileDialog>
#include <QApplication>
#include <QMessageBox>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QtGlobal>

namespace framework {

namespace {

QString fromUtf8(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// "JPEG;MPO" as Qt's name filters, one per registered file type named in it:
// "JPEG (*.jpg *.jpeg);;MPO (*.mpo)". Empty, which offers every file, when none is named.
QString nameFilters(std::string_view filter) {
    if (filter.empty())
        return QString();
    QStringList filters;
    const std::vector<FileTypeRegistration> types = registeredFileTypes();
    for (const std::string &name : Split(filter, ";")) {
        for (const FileTypeRegistration &type : types) {
            if (type.name != name)
                continue;
            QStringList patterns;
            for (const std::string &extension : type.extensions)
                patterns << QStringLiteral("*") + fromUtf8(extension);
            filters << fromUtf8(name) + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) +
                           QStringLiteral(")");
            break;
        }
    }
    return filters.join(QStringLiteral(";;"));
}

// Dialogs open over the window the user works in, not somewhere on the screen.
QWidget *dialogParent() { return QApplication::activeWindow(); }

class ToolkitDialogs : public DialogProvider {
public:
    void showMessage(const std::string &text) override {
        QMessageBox box(dialogParent());
        box.setText(fromUtf8(text));
        box.exec();
    }

    void openURL(const std::string &url) override {
        // The URL is already percent-encoded (FolderItem::URLPath), so it is taken as bytes.
        const QUrl parsed =
            QUrl::fromEncoded(QByteArray(url.data(), static_cast<qsizetype>(url.size())));
        if (!parsed.isValid() || !QDesktopServices::openUrl(parsed))
            qWarning("could not open %s", url.c_str());
    }

    Ref<FolderItem> chooseFileToOpen(const std::string &filter) override {
        const QString chosen =
            QFileDialog::getOpenFileName(dialogParent(), QString(), QString(), nameFilters(filter));
        if (chosen.isEmpty())
            return nullptr;
        // encodeName gives the path bytes back as the system spells them, even when not UTF-8.
        return make<FolderItem>(QFile::encodeName(chosen).toStdString());
    }
};

std::unique_ptr<DialogProvider> &installedProvider() {
    static std::unique_ptr<DialogProvider> provider;
    return provider;
}

}  // namespace

void setDialogProvider(std::unique_ptr<DialogProvider> provider) {
    installedProvider() = std::move(provider);
}

DialogProvider &dialogProvider() {
    std::unique_ptr<DialogProvider> &provider = installedProvider();
    if (!provider)
        provider = std::make_unique<ToolkitDialogs>();
    return *provider;
}

Ref<FolderItem> ScriptedDialogs::chooseFileToOpen(const std::string &filter) {
    filters.push_back(filter);
    if (answers.empty())
        return nullptr;
    Ref<FolderItem> answer = std::move(answers.front());
    answers.pop_front();
    return answer;
}

void MsgBox(std::string_view text) { dialogProvider().showMessage(std::string(text)); }

void ShowURL(std::string_view url) { dialogProvider().openURL(std::string(url)); }

Ref<FolderItem> GetOpenFolderItem(std::string_view filter) {
    return dialogProvider().chooseFileToOpen(std::string(filter));
}

}  // namespace framework
