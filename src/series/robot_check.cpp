#include "series/robot_check.h"

#include "protocol/json_reader.h"

#include <QDebug>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QJsonValue>

bool RobotCheck::robot_type_file_init(QByteArray const& data)
{
    QJsonParseError error{};
    const QJsonDocument doc = read_json_document(data, &error);
    if (error.error != QJsonParseError::NoError) {
        qDebug() << "robot_type_file_init json parse error";
        return false;
    }
    robot_type_config_json = doc.object().value(QStringLiteral("robot_type")).toObject();
    // Rebuilt rather than appended to, so that loading the file again never
    // lists an address twice.
    robot_type_ip.clear();
    for (auto model = robot_type_config_json.constBegin(); model != robot_type_config_json.constEnd(); ++model) {
        const QJsonObject entries = model.value().toObject();
        for (auto entry = entries.constBegin(); entry != entries.constEnd(); ++entry) {
            if (entry.key() == QLatin1String("pid"))
                continue;
            const QString name = entry.value().toObject().value(QStringLiteral("name")).toString();
            const QString region = name.split(QLatin1Char('_'), Qt::KeepEmptyParts, Qt::CaseSensitive).first();
            robot_type_ip[model.key()][region].append(entry.key());
        }
    }
    return true;
}
