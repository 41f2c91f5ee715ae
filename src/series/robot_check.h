#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QMap>
#include <QString>
#include <QVector>

// The robot self-check wizard. For now: its robot-type tables, which the
// data-file updater fills at start-up from the cached robot-type file.
class RobotCheck
{
public:
    // Parses the robot-type data file and refills both tables; false (and
    // the tables unchanged) when the file is not JSON.
    static bool robot_type_file_init(QByteArray const& data);

    // Model name to model object (address to actuator entry, plus "pid").
    static inline QJsonObject robot_type_config_json;
    // Model name to region prefix to the region's addresses, in the key
    // order of the model object.
    static inline QMap<QString, QMap<QString, QVector<QString>>> robot_type_ip;
};
