#pragma once
// Records of administration: users, groups, roles with their permissions, and units.

#include "records/common.hpp"
#include "records/envelope.hpp"

namespace zem::records {

// clang-format off

// A user account.
struct user {
    std::int32_t ID = 0;
    std::string Name;
    bool Archived = false;
    JSONNullString DisplayName;
    JSONNullString FirstName;
    JSONNullString LastName;
    JSONNullString Email;
    JSONNullString Job;
    JSONNullString DefaultLocale;
    JSONNullObject Roles;
};
constexpr auto fieldTable(Tag<user>) {
    return Fields{
        field("id",            &user::ID),
        field("name",          &user::Name),
        field("archived",      &user::Archived),
        field("displayName",   &user::DisplayName),
        field("firstName",     &user::FirstName),
        field("lastName",      &user::LastName),
        field("email",         &user::Email),
        field("job",           &user::Job),
        field("defaultLocale", &user::DefaultLocale),
        field("roles",         &user::Roles),
    };
}

// Reply of pushing an instruction to a user.
struct pushResponse {
    std::int32_t InstructionID = 0;
};
constexpr auto fieldTable(Tag<pushResponse>) {
    return Fields{
        field("instructionId", &pushResponse::InstructionID),
    };
}

// A user group.
struct group {
    std::int32_t ID = 0;
    std::string Name;
    std::string Description;
    std::string CreatedAt;
    JSONNullInt64 CreatedBy;
    JSONNullString CreatedByUserName;
    std::string UpdatedAt;
    JSONNullInt64 UpdatedBy;
    JSONNullString UpdatedByUserName;
    std::uint32_t NumberOfUsers = 0;
    bool Archived = false;
};
constexpr auto fieldTable(Tag<group>) {
    return Fields{
        field("id",                &group::ID),
        field("name",              &group::Name),
        field("description",       &group::Description),
        field("createdAt",         &group::CreatedAt),
        field("createdBy",         &group::CreatedBy),
        field("createdByUserName", &group::CreatedByUserName),
        field("updatedAt",         &group::UpdatedAt),
        field("updatedBy",         &group::UpdatedBy),
        field("updatedByUserName", &group::UpdatedByUserName),
        field("numOfUser",         &group::NumberOfUsers),
        field("archived",          &group::Archived),
    };
}

// One permission of a role.
struct permission {
    std::int32_t ID = 0;
    std::string Name;
};
constexpr auto fieldTable(Tag<permission>) {
    return Fields{
        field("id",   &permission::ID),
        field("name", &permission::Name),
    };
}

// A role with its permissions.
struct role {
    std::int32_t ID = 0;
    std::string Name;
    List<permission> Permissions;
};
constexpr auto fieldTable(Tag<role>) {
    return Fields{
        field("id",          &role::ID),
        field("name",        &role::Name),
        field("permissions", &role::Permissions),
    };
}

// A unit as the server defines it.
struct unit {
    std::int32_t ID = 0;
    std::string Name;
    std::string Type;
};
constexpr auto fieldTable(Tag<unit>) {
    return Fields{
        field("id",   &unit::ID),
        field("name", &unit::Name),
        field("type", &unit::Type),
    };
}

// clang-format on

// Paging envelopes of the lists of these records.
using paginatedGroup = paginated<group>;

}  // namespace zem::records

// The records of this header; records/admin.cpp compiles their codecs once (records/instances.hpp).
#define ZEM_ADMIN_RECORDS(X) \
    X(user) X(pushResponse) X(group) X(permission) X(role) X(unit) X(paginatedGroup)
ZEM_ADMIN_RECORDS(ZEM_EXTERN_RECORD_CODEC)
