#include "CxfIO.h"

#include "EngineText.h"
#include "LogLine.h"
#include "Logger.h"

#include <QFile>
#include <QTextStream>

CxfIO::CxfIO(Logger* log)
    : logger(log)
{
    int error = 0;
    stream = CVCxf3OpenStream(&error);
    if (error != 0 && stream) {
        CVCxf3CloseStream(stream);
        stream = nullptr;
    }
}

CxfIO::~CxfIO()
{
    if (stream)
        CVCxf3CloseStream(stream);
}

bool CxfIO::reload()
{
    if (!filePath.isEmpty())
        return readFile(filePath);
    if (!documentText.isEmpty())
        return readText(documentText);
    return false;
}

bool CxfIO::readFileBytes(const QString& path, QByteArray& bytes)
{
    if (!stream) {
        logger->error(HUEMARO_SOURCE_POSITION, QStringLiteral("CxF3 file must be opened first.\nfile: %1").arg(path));
        return false;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        logger->error(HUEMARO_SOURCE_POSITION, QStringLiteral("CxF3 file open failed.\nfile: %1").arg(path));
        return false;
    }
    bytes = file.readAll();
    return true;
}

bool CxfIO::readFile(const QString& path)
{
    QByteArray bytes;
    if (!readFileBytes(path, bytes))
        return false;
    documentText = QString::fromUtf8(bytes);
    int error = 0;
    CVCxf3ReadStream(stream, bytes.constData(), bytes.size(), &error);
    if (error != 0) {
        logger->error(HUEMARO_SOURCE_POSITION,
                      QStringLiteral("CxF3 parse failed.\nfile: %1\nerror: %2").arg(path).arg(error));
        return false;
    }
    return true;
}

bool CxfIO::readText(const QString& text)
{
    if (!stream) {
        logger->error(HUEMARO_SOURCE_POSITION, QStringLiteral("CxF3 file must be opened first."));
        return false;
    }
    const QByteArray bytes = text.toUtf8();
    int error = 0;
    CVCxf3ReadStream(stream, bytes.constData(), bytes.size(), &error);
    if (error != 0) {
        logger->error(HUEMARO_SOURCE_POSITION, QStringLiteral("CxF3 parse failed. Error: %1").arg(error));
        return false;
    }
    documentText = text;
    return true;
}

bool CxfIO::save()
{
    return writeFile(filePath);
}

bool CxfIO::writeFile(const QString& path)
{
    if (!stream) {
        logger->error(HUEMARO_SOURCE_POSITION,
                      QStringLiteral("CxF3 file must be opened first.\nfile: %1\nerror: %2").arg(path).arg(0));
        return false;
    }
    const QString text = toText();
    if (text.isEmpty()) {
        logger->error(HUEMARO_SOURCE_POSITION, QStringLiteral("Could not get cxf stream"));
        return false;
    }
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)) {
        logger->error(HUEMARO_SOURCE_POSITION, QStringLiteral("CxF3 file open failed.\nfile: %1").arg(path));
        return false;
    }
    QTextStream out(&file);
    out.setCodec("UTF-8");
    out << text;
    out.flush();
    file.close();
    return out.status() == QTextStream::Ok && file.error() == QFileDevice::NoError;
}

QString CxfIO::toText()
{
    int error = 0;
    CVUniStringRef message = nullptr;
    const char* written = stream ? CVCxf3WriteStream(stream, &message, &error) : nullptr;
    const EngineText why(message);
    if (!written || error != 0) {
        logger->error(HUEMARO_SOURCE_POSITION,
                      QStringLiteral("CxF3 write failed. error code: %1\n error message: %2")
                          .arg(stream ? error : int(CV_ERR_BAD_ARGUMENT))
                          .arg(stream ? qStringFromUniString(why.get()) : QStringLiteral("no stream")));
        return QString();
    }
    return QString::fromUtf8(written);
}

bool CxfIO::getColors(const QString& objectType, int expectedKind, CVColorRef*& colors, int& count, bool ignoreMissing)
{
    colors = nullptr;
    count = 0;
    const EngineText type(toEngineText(objectType));
    int error = 0;
    colors = stream ? CVCxf3GetColors(stream, type.get(), &count, &error) : nullptr;
    if (!stream)
        error = CV_ERR_BAD_ARGUMENT;
    if (error != 0) {
        CVReleaseChart(colors, count);
        colors = nullptr;
        count = 0;
        if (ignoreMissing)
            return true;
        logger->error(
            HUEMARO_SOURCE_POSITION,
            QStringLiteral("Error reading colors.\n    ObjectType: %1\n         Error: %2").arg(objectType).arg(error));
        return false;
    }
    if (count > 0) {
        int kindError = 0;
        const int kind = CVColorGetColorSpace(colors[0], &kindError);
        if (kindError != 0 || kind != expectedKind) {
            logger->error(HUEMARO_SOURCE_POSITION,
                          QStringLiteral("Error getting color space '%1'.\n    ObjectType: %2\n         Error: %3")
                              .arg(expectedKind)
                              .arg(objectType)
                              .arg(kindError != 0 ? kindError : int(CV_ERR_PATCH_KIND)));
            CVReleaseChart(colors, count);
            colors = nullptr;
            count = 0;
            return false;
        }
    }
    return true;
}

bool CxfIO::getDisplayProfileParams(CVProfileDisplayParamsRef params)
{
    int error = stream && params ? 0 : int(CV_ERR_BAD_ARGUMENT);
    if (error == 0)
        CVCxf3GetDisplayProfileParams(stream, params, &error);
    if (error != 0) {
        logger->error(HUEMARO_SOURCE_POSITION, QStringLiteral("Error reading parameters.\n    Error: %1").arg(error));
        return false;
    }
    CVNameValueMapRef attributes = CVNameValueMapCreate(&error);
    if (error == 0 && attributes)
        CVCxf3GetCustomAttributes(stream, attributes, &error);
    if (error != 0 || !attributes) {
        logger->error(HUEMARO_SOURCE_POSITION,
                      QStringLiteral("Error reading custom attributes.\n    Error: %1").arg(error));
        CVNameValueMapRelease(attributes);
        return false;
    }
    CVProfileDisplayParamsSetCustomAttributes(params, attributes, &error);
    CVNameValueMapRelease(attributes);
    return error == 0;
}

bool CxfIO::addProfileParams(CVProfileDisplayParamsRef params)
{
    if (!stream) {
        logger->error(HUEMARO_SOURCE_POSITION, QStringLiteral("CxF3 file must be opened first."));
        return false;
    }
    int error = 0;
    CVCxf3AddProfileParams(stream, params, &error);
    return error == 0;
}
