/*
 * Builds the update package editor: a tool box on the left whose entries start a new description,
 * read or save an XML file, or open the file generation window, and a tab widget with the basic
 * and registry forms plus one TItemListPage for copy items and one for each data kind. load()
 * spreads a TUpdateDescription over the form fields and hands each data page the items of its
 * kind. description() gathers everything back, starting from the stored m_description so that
 * parts no field shows are kept. m_description is replaced on load, after a successful save, and
 * whenever a list page emits saved.
 */
#include "updater/ui/FmUpdateEditor.h"

#include "platform/AppError.h"
#include "platform/UiService.h"
#include "updater/ui/FmFileGenerate.h"
#include "updater/ui/ItemListPage.h"

#include <QComboBox>
#include <QDir>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QToolBox>
#include <QToolButton>
#include <QVBoxLayout>

namespace updater {

namespace {

// Makes a flat, text-only tool button that stretches across its page's width; the parent given
// here is replaced when group() reparents it.
QToolButton *entry(const QString &name, const QString &text, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(name);
    button->setText(text);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    button->setAutoRaise(true);
    return button;
}

// Stacks the given buttons on a new page and reparents each one to it; the trailing stretch keeps
// them at the top instead of spreading them over the page height.
QWidget *group(const QList<QToolButton *> &entries, QWidget *parent)
{
    auto *page = new QWidget(parent);
    auto *layout = new QVBoxLayout(page);
    for (QToolButton *button : entries) {
        button->setParent(page);
        layout->addWidget(button);
    }
    layout->addStretch();
    return page;
}

} // namespace

TFmUpdateEditor::TFmUpdateEditor(db::Connection &connection, IUiService &ui, const QString &folder, QWidget *parent)
    : QDialog(parent), m_connection(connection), m_ui(ui), m_folder(folder)
{
    setObjectName(QStringLiteral("TFmUpdateEditor"));
    setWindowTitle(QStringLiteral("升级包程序编辑器"));
    resize(860, 560);

    auto *bar = new QToolBox(this);
    bar->setObjectName(QStringLiteral("grpBar"));
    auto *create = entry(QStringLiteral("actNew"), QStringLiteral("新建文件"), this);
    auto *read = entry(QStringLiteral("actRead"), QStringLiteral("读入文件"), this);
    auto *save = entry(QStringLiteral("actSave"), QStringLiteral("保存文件"), this);
    auto *generate = entry(QStringLiteral("actGenerate"), QStringLiteral("数据库文件生成"), this);
    // The first group holds three entries and the second holds only generation; each group becomes
    // one collapsible page of the tool box under the given caption.
    bar->addItem(group({create, read, save}, bar), QStringLiteral("安装Xml生成"));
    bar->addItem(group({generate}, bar), QStringLiteral("表文件，blob文件"));
    bar->setFixedWidth(170);
    connect(create, &QToolButton::clicked, this, &TFmUpdateEditor::newFile);
    connect(read, &QToolButton::clicked, this, &TFmUpdateEditor::readFile);
    connect(save, &QToolButton::clicked, this, &TFmUpdateEditor::saveFile);
    connect(generate, &QToolButton::clicked, this, &TFmUpdateEditor::openFileGeneration);

    auto *pages = new QTabWidget(this);
    pages->setObjectName(QStringLiteral("pgcMain"));
    pages->addTab(basicPage(), QStringLiteral("基本信息"));
    pages->addTab(registryPage(), QStringLiteral("注册表"));
    // The first column has no parameter, so it shows and edits the item's kind; the other three
    // columns map to the named parameters of each copy item.
    m_copy = new TItemListPage(QStringLiteral("tsCopy"), QStringLiteral("file"),
        {{QStringLiteral("操作"), {}}, {QStringLiteral("文件名"), QStringLiteral("FileName")},
            {QStringLiteral("源路径"), QStringLiteral("SourceDir")},
            {QStringLiteral("目标路径"), QStringLiteral("DestinationDir")}},
        pages);
    pages->addTab(m_copy, QStringLiteral("拷贝信息"));
    const QString remarks = QStringLiteral("Remarks");
    const QString sql = QStringLiteral("SqlText");
    // The three data pages in tab order. Each page's kind is how load() picks its items and how
    // description() pairs its rows for MergeByKind. None of them has a kind column, so every row
    // they return carries the page's own kind.
    m_dataPages = {
        new TItemListPage(QStringLiteral("tsSql"), QStringLiteral("SqlData"),
            {{QStringLiteral("说明"), remarks}, {QStringLiteral("语句"), sql}}, pages),
        new TItemListPage(QStringLiteral("tsXml"), QStringLiteral("XmlData"),
            {{QStringLiteral("说明"), remarks}, {QStringLiteral("Pre语句"), sql},
                {QStringLiteral("文件名"), QStringLiteral("FileName")},
                {QStringLiteral("源路径"), QStringLiteral("SourceDir")},
                {QStringLiteral("表名"), QStringLiteral("CpName")}},
            pages),
        new TItemListPage(QStringLiteral("tsBlob"), QStringLiteral("BlobData"),
            {{QStringLiteral("说明"), remarks}, {QStringLiteral("Pre语句"), sql},
                {QStringLiteral("文件名"), QStringLiteral("FileName")},
                {QStringLiteral("源路径"), QStringLiteral("SourceDir")},
                {QStringLiteral("字段名"), QStringLiteral("CpName")}},
            pages),
    };
    // captions is indexed by the page index, so it must have at least as many entries as
    // m_dataPages.
    const QStringList captions = {QStringLiteral("语句执行"), QStringLiteral("表的导入"), QStringLiteral("Blob导入")};
    for (int i = 0; i < m_dataPages.size(); ++i)
        pages->addTab(m_dataPages[i], captions[i]);
    // "保存" of a list page keeps its rows in the description being edited.
    for (TItemListPage *page : QList<TItemListPage *>{m_copy} + m_dataPages)
        connect(page, &TItemListPage::saved, this, [this] { m_description = description(); });

    // The tool box keeps its fixed width of 170; stretch factor 1 gives all the extra width to the
    // tabs.
    auto *layout = new QHBoxLayout(this);
    layout->addWidget(bar);
    layout->addWidget(pages, 1);
}

// The edit is created with the dialog as its parent; the form layout that takes it reparents it to
// its page.
QLineEdit *TFmUpdateEditor::field(const QString &name)
{
    auto *edit = new QLineEdit(this);
    edit->setObjectName(name);
    return edit;
}

QWidget *TFmUpdateEditor::basicPage()
{
    auto *page = new QWidget(this);
    m_title = field(QStringLiteral("edtTitle"));
    m_version = field(QStringLiteral("edtVersion"));
    m_remarks = new QPlainTextEdit(page);
    m_remarks->setObjectName(QStringLiteral("mmoRemarks"));
    m_ico = field(QStringLiteral("edtIco"));
    m_bmp = field(QStringLiteral("edtBmp"));
    auto *form = new QFormLayout(page);
    form->addRow(QStringLiteral("升级包标题"), m_title);
    form->addRow(QStringLiteral("数据库日期"), m_version);
    form->addRow(QStringLiteral("升级包说明"), m_remarks);
    form->addRow(QStringLiteral("标题    图标"), m_ico);
    form->addRow(QStringLiteral("界面    图片"), m_bmp);
    return page;
}

QWidget *TFmUpdateEditor::registryPage()
{
    auto *page = new QWidget(this);
    m_root = new QComboBox(page);
    m_root->setObjectName(QStringLiteral("cbbRoot"));
    // The index order of this list matters: load() falls back to index 0, so an empty or unknown
    // RegRoot shows as HKCR.
    m_root->addItems({QStringLiteral("HKCR"), QStringLiteral("HKCU"), QStringLiteral("HKLM"), QStringLiteral("HKU")});
    m_regPath = field(QStringLiteral("edtRegPath"));
    m_regKey = field(QStringLiteral("edtRegKey"));
    auto *form = new QFormLayout(page);
    form->addRow(QStringLiteral("注册表根"), m_root);
    form->addRow(QStringLiteral("注册表路径"), m_regPath);
    form->addRow(QStringLiteral("注册表键"), m_regKey);
    return page;
}

// Replaces every field and list with the description's contents and stores the description itself,
// so that description() keeps whatever the pages do not cover.
void TFmUpdateEditor::load(const TUpdateDescription &description)
{
    m_description = description;
    m_title->setText(description.ExeTitle);
    m_version->setText(description.DatabaseVersion);
    m_remarks->setPlainText(description.Remarks);
    m_ico->setText(description.Ico);
    m_bmp->setText(description.Bmp);
    // The root is trimmed and upper-cased before the exact lookup, so " hklm" selects HKLM;
    // findText gives -1 for any text that is not in the list.
    const int root = m_root->findText(description.RegRoot.trimmed().toUpper());
    m_root->setCurrentIndex(root >= 0 ? root : 0); // any other root is HKCR
    m_regPath->setText(description.RegPath);
    m_regKey->setText(description.RegKey);
    m_copy->setItems(description.CopyItems);
    // Each data page gets only the items whose Kind equals its kind exactly. An item of any other
    // kind shows on no page but stays in m_description.
    for (TItemListPage *page : m_dataPages) {
        QList<TUpdateItem> items;
        for (const TUpdateItem &item : description.DataItems)
            if (item.Kind == page->kind())
                items.append(item);
        page->setItems(items);
    }
}

TUpdateDescription TFmUpdateEditor::description() const
{
    // Title and remarks are taken as typed, while the other line edits are trimmed.
    TUpdateDescription d = m_description;
    d.ExeTitle = m_title->text();
    d.DatabaseVersion = m_version->text().trimmed();
    d.Remarks = m_remarks->toPlainText();
    d.Ico = m_ico->text().trimmed();
    d.Bmp = m_bmp->text().trimmed();
    d.RegRoot = m_root->currentText();
    d.RegPath = m_regPath->text().trimmed();
    d.RegKey = m_regKey->text().trimmed();
    d.CopyItems = m_copy->items();
    QList<QPair<QString, QList<TUpdateItem>>> byKind;
    for (TItemListPage *page : m_dataPages)
        byKind.append({page->kind(), page->items()});
    // MergeByKind gets the data items as last stored together with each page's current rows, keyed
    // by kind; the header keeps m_description for the order of the items.
    d.DataItems = MergeByKind(m_description.DataItems, byKind);
    // Follows from the merged list: true as soon as one data item remains, false when there are
    // none.
    d.HasDataBase = !d.DataItems.isEmpty();
    return d;
}

void TFmUpdateEditor::newFile()
{
    TUpdateDescription fresh;
    // Loading the default description resets every field, list and m_description; HKLM is the only
    // value set here, and it selects the third root.
    fresh.RegRoot = QStringLiteral("HKLM");
    load(fresh);
}

void TFmUpdateEditor::readFile()
{
    const auto chosen = m_ui.openFile(QStringLiteral("读入文件"), m_folder, {QStringLiteral("XML文件 (*.xml)")});
    // A cancelled dialog yields an empty optional and leaves the editor as it was.
    if (!chosen)
        return;
    QString error;
    const TUpdateDescription read = TUpdateDescription::Read(*chosen, &error);
    // When Loaded is false the current contents stay, and the warning shows the path with the
    // error text that Read put into error.
    if (!read.Loaded) {
        m_ui.warning(QStringLiteral("无法读取“%1”：%2").arg(*chosen, error));
        return;
    }
    load(read);
}

void TFmUpdateEditor::saveFile()
{
    // The dialog starts on the description's standard file name inside m_folder.
    const auto chosen = m_ui.saveFile(QStringLiteral("保存文件"),
        QDir(m_folder).filePath(QLatin1String(TUpdateDescription::FileName)), {QStringLiteral("XML文件 (*.xml)")});
    if (!chosen)
        return;
    // m_description is replaced only after Write returns. If Write throws TAppError, its message
    // is shown and the previous description is kept.
    try {
        const TUpdateDescription edited = description();
        edited.Write(chosen->FileName);
        m_description = edited;
    } catch (const svc::TAppError &e) {
        m_ui.warning(e.message());
    }
}

void TFmUpdateEditor::openFileGeneration()
{
    // The generation window shares this editor's connection, has this dialog as its parent and is
    // destroyed when execWindow returns.
    TFmFileGenerate window(m_connection, m_ui, this);
    m_ui.execWindow(window);
}

} // namespace updater
