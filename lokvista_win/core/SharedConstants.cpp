#include "SharedConstants.h"

const QString appVersion = QStringLiteral("4.0.0");
const QString appBrand = QStringLiteral("Quorix");
const QString appDisplayName = QStringLiteral("Quorix Lokvista");
const QString appProductId = QStringLiteral("27");
// Build settings (LV_USER_GUIDE_URL ...). All four share one site root by default; the product page's
// path starts with the product word, which localizedUrl uses to find where a language folder goes.
const QString appProductPageUrl = QStringLiteral(LV_PRODUCT_PAGE_URL);
const QString appSupportUrl = QStringLiteral(LV_SUPPORT_URL);
const QString appFaqUrl = QStringLiteral(LV_FAQ_URL);
const QString appUserGuideUrl = QStringLiteral(LV_USER_GUIDE_URL);

static const QStringList imageSuffixList
    = { "png", "jpg", "jpeg", "bmp", "tga", "jp2", "jpg2000", "tif", "tiff", "webp", "hdr",
          // camera RAW
          "arw", "bay", "bur", "ccr", "crw", "cr2", "cr3", "dcr", "dng", "drw", "erf", "fff", "iiq", "k25", "kdc",
          "mef", "mrw", "mos", "nef", "nrw", "orf", "pef", "pff", "prw", "raf", "ra", "rwl", "rw2", "sr2", "srf", "srw",
          "x3f", "heic", "heif", "pcx", "pic", "raw", "jif", "svg", "lic", "eps", "sai", "sgi", "emf", "ico", "psd",
          "icns", "cur", "wmf", "xbm", "pict", "gif", "jpc" };

static const QStringList documentSuffixList = { "pdf", "docx", "txt", "doc", "potx", "xls", "chm", "htm", "html", "rtf",
    "xlsx", "pptx", "xml", "jar", "key", "djvu", "dwg", "epub", "wps", "odt", "xps", "oxps", "pages", "pst", "rtf",
    "rtfd", "vsd", "vdx", "vsdx", "wpd", "dotx", "dot", "docm", "dotm", "mht", "xltx", "xlt", "csv", "xlsb", "xlsm",
    "xltm", "xlam", "xla", "mht", "prn", "dif", "slk", "pot", "ppsx", "pps", "pptm", "potm", "ppsm", "thmx", "ppam",
    "ppa", "dat", "ppt", "olm", "dxf", "dwf" };

static const QStringList audioSuffixList = { "amr", "au", "aac", "ac3", "aiff", "ape", "caf", "flac", "m4a", "mka",
    "mp2", "mp3", "ra", "ogg", "wav", "mid", "wma", "midi", "cda", "aif" };

static const QStringList videoSuffixList = { "webm", "mxf", "mp4", "flv", "mov", "wmv", "vob", "ts", "tp", "rmvb", "rm",
    "mts", "mpg", "mpeg", "mod", "mkv", "m4v", "m2ts", "divx", "avi", "asf", "amv", "3gp", "rmx", "flash", "swf" };

const QHash<int, QStringList> fileTypeTable = {
    { CategoryImage, imageSuffixList },
    { CategoryDocument, documentSuffixList },
    { CategoryAudio, audioSuffixList },
    { CategoryVideo, videoSuffixList },
};

const QStringList otherImageSuffixes = { "pcx", "pic", "raw", "jif", "gif", "svg", "lic", "eps", "sai", "sgi", "emf",
    "ico", "psd", "icns", "cur", "wmf", "xbm", "pict", "exr", "jpc" };

const QSet<QString> rawSuffixes = { "arw", "bay", "bur", "ccr", "crw", "cr2", "cr3", "dcr", "dng", "drw", "erf", "fff",
    "iiq", "k25", "kdc", "me2", "mef", "mos", "mrw", "nef", "nrw", "orf", "pef", "pff", "prw", "raf", "ra", "rwl",
    "rw2", "sr2", "srf", "srw", "x3f" };

const QSet<QString> heifSuffixes = { "heic", "heif" };

const QString projectRootName = QStringLiteral("QuorixLokvista");

const QString featureDeletedExcept = QStringLiteral("Deleted_Except");
const QString featureDeletedFailed = QStringLiteral("Deleted_Failed");
const QString featureIncompleteScan = QStringLiteral("Incomplete_scan");

int fileCategoryOfSuffix(QString suffix)
{
    // A fixed search order instead of the hash's, so a suffix in two lists always gets the same category.
    static const int order[] = { CategoryImage, CategoryDocument, CategoryAudio, CategoryVideo };
    for (int key : order) {
        const auto it = fileTypeTable.constFind(key);
        if (it != fileTypeTable.constEnd() && it->contains(suffix, Qt::CaseInsensitive))
            return key;
    }
    return CategoryOther;
}

bool isImageFile(const QString &path)
{
    const auto it = fileTypeTable.constFind(CategoryImage);
    if (it == fileTypeTable.constEnd())
        return false;
    // The suffix is the text after the file name's last dot: read off the string, since the matcher asks
    // this of every file that has no duplicate and a QFileInfo per file costs more than the whole test.
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    const int dot = path.lastIndexOf(QLatin1Char('.'));
    if (dot <= slash)
        return false;
    const QStringView suffix = QStringView(path).mid(dot + 1);
    for (const QString &image : *it) {
        if (image.size() == suffix.size() && suffix.compare(image, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}
