/*
 * KorvalenNotification is a typed record for backend objects of class "Notification". Getters read
 * through the ParseRecord helpers, so an absent field gets its default and a wrong type throws
 * RecordFieldError. Setters write straight into the held object, which every copy of the record
 * shares.
 */
#pragma once

#include "core/models/parse_record.h"

namespace korvalen {

// A message to one user about a review.
class KorvalenNotification : public ParseRecord
{
public:
    static inline const QString className = QStringLiteral("Notification");
    // Starts a new object of this class, with no objectId or fields yet.
    KorvalenNotification() : ParseRecord(parse::ParseObject(className)) { }
    explicit KorvalenNotification(parse::ParseObject object) : ParseRecord(std::move(object)) { }

    // A missing or null "targetUser" gives a null handle rather than an error.
    [[nodiscard]] parse::ParseObject targetUser() const { return pointer(QStringLiteral("targetUser")); }
    [[nodiscard]] parse::ParseObject creator() const { return pointer(QStringLiteral("creator")); }
    [[nodiscard]] parse::ParseObject review() const { return pointer(QStringLiteral("review")); }
    [[nodiscard]] QString message() const { return string(QStringLiteral("message")); }
    [[nodiscard]] NotificationType type() const
    {
        // A missing type reads as reviewCreated; a stored name that matches no NotificationType
        // throws RecordFieldError.
        return enumeration(QStringLiteral("type"), NotificationType::reviewCreated);
    }
    // A notification without the field counts as unread.
    [[nodiscard]] bool isRead() const { return boolean(QStringLiteral("isRead"), false); }

    void setTargetUser(const parse::ParseObject &user) { m_object.setPointer(QStringLiteral("targetUser"), user); }
    void setCreator(const parse::ParseObject &user) { m_object.setPointer(QStringLiteral("creator"), user); }
    void setReview(const parse::ParseObject &review) { m_object.setPointer(QStringLiteral("review"), review); }
    void setMessage(const QString &message) { m_object.set(QStringLiteral("message"), message); }
    void setType(NotificationType type) { setEnumeration(QStringLiteral("type"), type); }
    void setIsRead(bool read) { m_object.set(QStringLiteral("isRead"), read); }
};

} // namespace korvalen
