/*
 * Builds the web-mode creation panel on the shared CreationPanel base. The base makes the folder,
 * create, stop and progress controls from kLayout, and the constructor binds the WMC-named member
 * pointers to them. It then adds the explanatory text, the URL caption, the URL field and an
 * example line. Settings packs web mode, the chosen folder and the URL field's text into one
 * CreationSettings value.
 */
#include "local/WebCreationPanel.h"

namespace {
const CreationPanel::Layout kLayout{
    "WMC", "lblZero4WMC", "lblZero5WMC", " Scanned files:", QRect(8, 65, 449, 244), 132, 8};
}  // namespace

WebCreationPanel::WebCreationPanel(QWidget* parent, WindowServices& window)
    : CreationPanel(parent, window, "Create the FLS file for web mode, FLS types 1 and 4", kLayout),
      fraZero1WMC(m_folderFrame),
      lblFolderWMC(m_folderLabel),
      cmdBrowseWMC(m_browse),
      fraZero2WMC(m_createFrame),
      cmdCreateWMC(m_create),
      cmdStopWMC(m_stop),
      cmdOutWMC(m_out),
      lblStatusWMC(m_status),
      lblSubFolderWMC(m_subfolder),
      lblFnameWMC(m_fileName),
      lblZero4WMC(m_sizeCaption),
      lblFsizeWMC(m_size),
      lblZero5WMC(m_counterCaption),
      lblScannedWMC(m_counter) {
    // The base class is built before this body runs, so its frames already exist and the extra
    // controls can be parented on fraZero2WMC.
    lblZero1WMC =
        NewLabel(fraZero2WMC, "lblZero1WMC",
                 "For folder on local drive above you can create the FLS. That folder should contain "
                 "your site stored locally. You also have to enter below URL of your site to scan. If "
                 "you put for that URL a prefix http:// or https:// FLS type will be 4, otherwise "
                 "leave a blank prefix for old type 1. Type 4 is more powerful.",
                 QRect(8, 15, 433, 68));
    lblZero1WMC->setWordWrap(true);
    lblZero1WMC->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lblZero2WMC = NewLabel(fraZero2WMC, "lblZero2WMC", "URL:", QRect(8, 89, 30, 18));
    txtInputURLWMC = new QLineEdit("http://", fraZero2WMC);
    txtInputURLWMC->setObjectName("txtInputURLWMC");
    txtInputURLWMC->setGeometry(40, 88, 401, 20);
    lblZero3WMC = NewLabel(fraZero2WMC, "lblZero3WMC", "e.g. http://www.example.com:80/mysite",
                           QRect(40, 110, 401, 15));
}

CreationSettings WebCreationPanel::Settings() const {
    CreationSettings settings;
    settings.mode = CreationMode::Web;
    settings.folder = Folder();
    // The URL is taken as typed, with no check of its form, so an empty or scheme-less text is
    // passed on as it is.
    settings.baseUrl = ToBytes(txtInputURLWMC->text());
    return settings;
}
