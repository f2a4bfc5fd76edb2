// Orders: listing with filters, editing with the state rules, copying, publishing scheduled
// orders, instruction assignments, variables, progresses of an order; and tasks.

#include <algorithm>
#include <map>

#include "server.hpp"

namespace standin {
namespace {

// Passed to shape() together with a stored assignment to build the reply. The null
// subAssigneeUserName is a placeholder: assignmentRecord overwrites it with the name looked up
// from subAssigneeId.
const Shape kAssignment = {
    {"id", 0},         {"position", 0},           {"quantity", 1}, {"subAssigneeId", nullptr},
    {"subAssigneeUserName", nullptr}, {"baseInstructionId", 0}, {"instructionId", 0}, {"useLatestInstruction", true},
};

// Passed to shape() by taskRecord. The user name members start as null here, and fillUserNames
// runs on the result afterwards.
const Shape kTask = {
    {"id", 0},        {"assigneeId", nullptr}, {"assigneeUserName", nullptr}, {"createdAt", ""},
    {"createdBy", nullptr}, {"createdByUserName", nullptr}, {"description", ""}, {"dueDate", nullptr},
    {"priority", 0},  {"progressId", 0},       {"rowId", 0},                  {"state", "not-started"},
    {"title", ""},    {"updatedAt", ""},       {"updatedBy", nullptr},        {"updatedByUserName", nullptr},
};

// The states listOrders shows when the request names none, so done and cancelled orders and
// templates stay out of the default listing.
const std::vector<std::string> kOpenStates = {"in-edit", "not-started", "in-progress", "paused", "problem"};
// The values the states filter of listOrders accepts. "template" can be asked for by name although
// the "all" shortcut leaves templates out.
const std::vector<std::string> kAllStates = {"in-edit", "not-started", "in-progress", "paused",
                                             "problem", "done",        "cancelled",   "template"};

// The states an order may move to from each state.
const std::map<std::string, std::vector<std::string>> kTransitions = {
    {"in-edit", {"not-started", "in-progress", "paused", "problem", "done", "cancelled"}},
    {"not-started", {"in-progress", "paused", "problem", "done", "cancelled"}},
    {"in-progress", {"paused", "problem", "done", "cancelled"}},
    {"paused", {"in-progress", "problem", "done", "cancelled"}},
    {"problem", {"in-progress", "paused", "done", "cancelled"}},
};

bool oneOf(const std::string& value, const std::vector<std::string>& values) {
    return std::find(values.begin(), values.end(), value) != values.end();
}

// Returns a reference into the store, so changes made through it are changes to the stored order.
// The dereference relies on notFound not returning.
Json& orderOr404(Store& store, std::int64_t id) {
    Json* order = store.byId("orders", id);
    if (!order) notFound("Order", id);
    return *order;
}

// Guards changes that are limited to orders still being edited. `what` opens the error sentence,
// so pass a phrase such as "Setting variables".
void requireInEdit(const Json& order, const std::string& what) {
    if (order.get("state").asString() != "in-edit")
        badRequest(what + " needs an order in the state \"in-edit\"; order " + std::to_string(order.get("id").asInt()) +
                       " is \"" + order.get("state").asString() + "\"",
                   1301);
}

Json assignmentRecord(Store& store, const Json& stored) {
    Json out = shape(stored, kAssignment);
    out["subAssigneeUserName"] = userName(store, stored.get("subAssigneeId"));
    return out;
}

// Builds the reply for an order member by member, so a stored member not named here, such as
// "variables", "schedule" or "classifierEntryIds", does not reach the client. With `scheduled`
// set, the record describes a computed date of a template rather than a stored order, so id,
// customOrderId, assignments and archived are left out.
Json orderRecord(Store& store, const Json& stored, bool scheduled = false) {
    Json out = Json::object();
    if (!scheduled) out["id"] = stored.get("id");
    out["templateId"] = stored.get("templateId");
    if (!scheduled) out["customOrderId"] = stored.get("customOrderId");
    out["name"] = Json(stored.get("name").asString());
    out["description"] = Json(stored.get("description").asString());
    out["comments"] = Json(stored.get("comments").asString());
    // Members an order may lack get a fallback: priority 5 here and automaticCompletion true
    // below, the same values createOrder starts with.
    out["priority"] = Json(stored.get("priority").asInt(5));
    out["state"] = stored.get("state");
    out["startDate"] = stored.get("startDate");
    out["dueDate"] = stored.get("dueDate");
    out["assigneeId"] = stored.get("assigneeId");
    out["assigneeUserName"] = userName(store, stored.get("assigneeId"));
    out["canBeTakenOver"] = Json(stored.get("canBeTakenOver").asBool());
    if (!scheduled) {
        Json assignments = Json::array();
        for (const auto& a : stored.get("orderInstructionAssignments").items()) assignments.push(assignmentRecord(store, a));
        out["orderInstructionAssignments"] = assignments;
    }
    out["progressIds"] = stored.get("progressIds").isArray() ? stored.get("progressIds") : Json::array();
    // The user ids have to be copied into `out` before fillUserNames runs, because that call is
    // given just the output record and not the stored one.
    for (const char* key : {"createdAt", "createdBy", "createdByUserName", "updatedAt", "updatedBy", "updatedByUserName"})
        out[key] = stored.get(key);
    fillUserNames(store, out);
    if (!scheduled) out["archived"] = Json(stored.get("archived").asBool());
    out["automaticCompletion"] = Json(stored.get("automaticCompletion").asBool(true));
    return out;
}

// Null passes, which is how a client clears a date. Any other value has to be readable by
// parseTime.
void checkTime(const Json& value, const std::string& key) {
    if (!value.isNull() && !parseTime(value.asString()))
        badRequest(key + " must be an ISO 8601 time stamp with seconds (e.g. 2019-07-23T13:10:11+02:00), not " +
                   value.dump());
}

// Applies an order body; refused members leave `order` unchanged (the caller works on a copy).
void applyOrderBody(Ctx& ctx, Json& order, const Json& body, bool creating) {
    // Each member is checked and then stored at once, in the order keys() yields them. A later
    // check therefore sees the values of members already handled, and a failure halfway leaves the
    // earlier ones set in `order`.
    for (const auto& key : body.keys()) {
        const Json& value = body.get(key);
        if (key == "name") {
            if (!value.isString() || value.asString().empty()) badRequest("The order name must be a non-empty text");
        } else if (key == "description" || key == "comments") {
            if (!value.isString()) badRequest(key + " must be a text");
        } else if (key == "priority") {
            if (!value.isInt() || value.asInt() < 1 || value.asInt() > 10) badRequest("priority must be between 1 and 10");
        } else if (key == "startDate" || key == "dueDate") {
            checkTime(value, key);
        } else if (key == "assigneeId") {
            // Null removes the assignee; any other value has to be the id of an existing user.
            if (!value.isNull() && !ctx.store.byId("users", value.asInt())) notFound("User", value.asInt());
        } else if (key == "canBeTakenOver" || key == "automaticCompletion" || key == "archived") {
            if (!value.isBool()) badRequest(key + " must be true or false");
        } else if (key == "customOrderId") {
            if (!value.isNull() && !value.isString()) badRequest("customOrderId must be a text or null");
            // Custom ids are unique among all orders, archived ones included. Null and empty text
            // are exempt, so many orders can go without one. Comparing the ids lets an order be
            // sent its own custom id again without a conflict.
            if (value.isString() && !value.asString().empty())
                for (const auto& other : ctx.store.list("orders"))
                    if (other.get("customOrderId") == value && other.get("id") != order.get("id"))
                        conflict("The custom order id \"" + value.asString() + "\" is used by order " +
                                 std::to_string(other.get("id").asInt()));
        } else if (key == "state") {
            std::string from = order.get("state").asString(), to = value.asString();
            // On creation the transition table does not apply: the requested state is checked
            // against the two starting states, and the "in-edit" that createOrder set beforehand
            // is ignored.
            if (creating) {
                if (to != "in-edit" && to != "not-started") badRequest("A new order starts in \"in-edit\" or \"not-started\"");
            } else if (from != to) {
                auto allowed = kTransitions.find(from);
                // "done", "cancelled" and "template" have no entry in kTransitions, so an order in
                // one of them cannot move on. For example "paused" to "in-progress" is found in
                // the table, while "paused" to "not-started" is refused with 1302.
                if (allowed == kTransitions.end() || !oneOf(to, allowed->second))
                    badRequest("An order in the state \"" + from + "\" cannot change to \"" + to + "\"", 1302);
                // This check covers every way out of "in-edit", including "cancelled", so an order
                // without instructions has to be deleted rather than cancelled.
                if (from == "in-edit" && order.get("orderInstructionAssignments").items().empty())
                    badRequest("An order needs at least one instruction before it leaves \"in-edit\"", 1303);
            }
        } else {
            badRequest("Unknown order property \"" + key + "\"");
        }
        // Empty text is stored as null, so an order without a custom id has one representation and
        // the uniqueness check above can pass over it.
        if (key == "customOrderId" && value.isString() && value.asString().empty())
            order[key] = Json();
        else
            order[key] = value;
    }
}

// An absent or empty filter lets everything through. A value without a number is compared as -1,
// so an order without an assignee drops out as soon as real user ids are asked for: wanted {3, 4}
// against null looks for -1 and fails.
bool matchesAny(const std::optional<std::vector<std::int64_t>>& wanted, const Json& value) {
    if (!wanted || wanted->empty()) return true;
    return std::find(wanted->begin(), wanted->end(), value.asInt(-1)) != wanted->end();
}

// The filters orders and scheduled orders share.
bool passesOrderFilters(Ctx& ctx, const Json& order) {
    // All filters have to pass, and one missing from the query does not restrict the result. The
    // search is a case-sensitive substring match on the name alone: "pump" finds "Check pump 2"
    // but not "Pump check".
    std::string search = ctx.query("search");
    if (!search.empty() && order.get("name").asString().find(search) == std::string::npos) return false;
    if (!matchesAny(idList(ctx, "assigneeId"), order.get("assigneeId"))) return false;
    if (!matchesAny(idList(ctx, "priority"), order.get("priority"))) return false;
    // One matching assignment is enough. An order without assignments fails once this filter is
    // given, because `hit` stays false.
    if (auto sub = idList(ctx, "subAssigneeId"); sub && !sub->empty()) {
        bool hit = false;
        for (const auto& a : order.get("orderInstructionAssignments").items()) hit = hit || matchesAny(sub, a.get("subAssigneeId"));
        if (!hit) return false;
    }
    if (auto custom = textList(ctx, "customOrderIds"); custom && !custom->empty())
        if (std::find(custom->begin(), custom->end(), order.get("customOrderId").asString()) == custom->end()) return false;
    if (auto takeOver = boolQuery(ctx, "canBeTakenOver"); takeOver && *takeOver != order.get("canBeTakenOver").asBool())
        return false;
    // The query parameters carry the same names as the order members, so one key serves for both
    // the range and the value tested against it.
    for (const char* key : {"startDate", "dueDate", "createdAt", "updatedAt"})
        if (auto range = timeRange(ctx, key); range && !range->contains(order.get(key))) return false;
    return passesClassifierFilter(ctx, order);
}

void listOrders(Ctx& ctx) {
    std::vector<std::string> states = ctx.queryAll("states");
    // "all" works when it is the sole value. Combined with another, as in "all" and "done", it is
    // looked up in kAllStates, not found there, and refused as unknown.
    bool all = states.size() == 1 && states[0] == "all";
    for (const auto& state : states)
        if (!all && !oneOf(state, kAllStates)) badRequest("Unknown order state \"" + state + "\"");
    std::string archived = archiveMode(ctx, "archived", "exclude");
    auto ids = idList(ctx, "ids");
    std::vector<Json> records;
    for (const auto& order : ctx.store.list("orders")) {
        const std::string& state = order.get("state").asString();
        // Three cases decide whether an order is skipped: no states given keeps the open ones,
        // "all" keeps everything but templates, and a list keeps exactly the states in it. A
        // "done" order is thus dropped by default, kept by "all", and dropped by a list holding
        // just "paused".
        if (states.empty() ? !oneOf(state, kOpenStates) : all ? state == "template" : !oneOf(state, states)) continue;
        if (!passesArchiveMode(archived, order.get("archived").asBool())) continue;
        if (!matchesAny(ids, order.get("id"))) continue;
        if (!passesOrderFilters(ctx, order)) continue;
        records.push_back(orderRecord(ctx.store, order));
    }
    // Paging comes last, so it works on the filtered records and not on the raw store.
    ctx.send(page(ctx, records));
}

void createOrder(Ctx& ctx) {
    Json body = ctx.objectBody();
    if (!body.has("name")) badRequest("The order name is required");
    Json order = Json::object();
    // The id is set before the body is applied because the customOrderId check in applyOrderBody
    // compares it with the ids of the stored orders.
    order["id"] = Json(ctx.store.nextId("orders"));
    order["templateId"] = Json();
    order["customOrderId"] = Json();
    order["state"] = Json("in-edit");
    order["priority"] = Json(5);
    order["automaticCompletion"] = Json(true);
    order["orderInstructionAssignments"] = Json::array();
    order["progressIds"] = Json::array();
    order["classifierEntryIds"] = Json::array();
    order["archived"] = Json(false);
    // Runs after the defaults so that the client's values replace them. Members outside its list,
    // such as "id" or "progressIds", are refused, so the body cannot overwrite those defaults.
    applyOrderBody(ctx, order, body, true);
    stamp(ctx.store, order, true);
    // The order joins the store after all checks, so a refused body leaves no half-built order in
    // the list.
    ctx.store.list("orders").push_back(order);
    ctx.send(orderRecord(ctx.store, order), 201);
}

void patchOrder(Ctx& ctx) {
    Json& order = orderOr404(ctx.store, ctx.id());
    // The body is applied to a copy that replaces the stored order once everything has passed.
    // Working on `order` directly would keep the members handled before a failing one.
    Json changed = order;
    Json body = ctx.objectBody();
    // Any "state" member is refused for a template, even "template" itself, which applyOrderBody
    // would accept as no change. The other members of a template can still be edited.
    if (order.get("state").asString() == "template" && body.has("state"))
        badRequest("The state of a scheduled order's template cannot be changed; publish one of its dates instead", 1302);
    applyOrderBody(ctx, changed, body, false);
    stamp(ctx.store, changed, false);
    order = changed;
    ctx.send(orderRecord(ctx.store, order));
}

// The start times (milliseconds) of a template's occurrences, at most `limit`.
std::vector<std::int64_t> occurrences(const Json& tmpl, std::size_t limit) {
    std::vector<std::int64_t> out;
    // A template without a readable startDate, or with an interval below one day, has no dates,
    // and both callers then see an empty list. A missing interval counts as 7 days.
    auto first = parseTime(tmpl.get("startDate").asString());
    std::int64_t days = tmpl.get("schedule").get("intervalDays").asInt(7);
    if (!first || days < 1) return out;
    // A day is a fixed 86,400,000 ms. With 7 days, the third date (k = 2) lies 1,209,600,000 ms,
    // or 14 days, after the first.
    for (std::size_t k = 0; k < limit; ++k) out.push_back(*first + std::int64_t(k) * days * 86400000);
    return out;
}

// The time from start to due date in milliseconds, which moves along with each date of a template.
// A start at 08:00 and due date at 10:00 give 7,200,000; if either is missing or unreadable, 8
// hours are used.
std::int64_t dueOffset(const Json& tmpl) {
    auto start = parseTime(tmpl.get("startDate").asString());
    auto due = parseTime(tmpl.get("dueDate").asString());
    return start && due ? *due - *start : 8 * 3600000;
}

// Serves two purposes: a plain copy of an order, and publishing one date of a template as a real
// order. The template case adds the date and duplicate checks and links the new order back through
// templateId.
void copyOrder(Ctx& ctx) {
    const Json original = orderOr404(ctx.store, ctx.id());
    Json body = ctx.objectBody();
    std::string state = body.has("state") ? body.get("state").asString() : "not-started";
    if (state != "in-edit" && state != "not-started")
        badRequest("A copied order starts in \"in-edit\" or \"not-started\", not \"" + state + "\"");
    if (!body.get("startDate").isString()) badRequest("startDate is required");
    auto start = parseTime(body.get("startDate").asString());
    // startDate is known to be text here, so checkTime cannot pass it as null and ends the
    // request. The uses of *start further down depend on that.
    if (!start) checkTime(body.get("startDate"), "startDate");
    if (body.has("endDate")) checkTime(body.get("endDate"), "endDate");
    bool fromTemplate = original.get("state").asString() == "template";
    if (fromTemplate) {
        if (state != "not-started") badRequest("An order made from a scheduled order starts in \"not-started\"");
        // The requested start has to equal a computed date to the millisecond. For a weekly
        // template starting on 1 January at 08:00, 15 January at 08:00 is accepted and 15 January
        // at 09:00 is refused with 1304.
        auto dates = occurrences(original, 1000);
        if (std::find(dates.begin(), dates.end(), *start) == dates.end())
            badRequest("The scheduled order " + std::to_string(original.get("id").asInt()) + " has no date at " +
                           body.get("startDate").asString(),
                       1304);
        // Each date can be published once. The search goes by the present startDate of the orders
        // made from this template, in whatever state they are, so deleting such an order or moving
        // its start frees the date again.
        for (const auto& other : ctx.store.list("orders"))
            if (other.get("templateId") == original.get("id") && parseTime(other.get("startDate").asString()) == start)
                conflict("The scheduled order was already published for " + body.get("startDate").asString() +
                         " as order " + std::to_string(other.get("id").asInt()));
    }
    // Starts from the whole original, so members not reset below, such as variables and classifier
    // entries, carry over. A new order member that must not be shared by copies has to be reset
    // here.
    Json copy = original;
    copy["id"] = Json(ctx.store.nextId("orders"));
    copy["templateId"] = fromTemplate ? original.get("id") : Json();
    // Custom ids are unique, so the copy cannot keep the original's.
    copy["customOrderId"] = Json();
    copy["state"] = Json(state);
    copy["startDate"] = body.get("startDate");
    // An endDate in the body wins, even when it is null. Otherwise a published date keeps the
    // template's duration, so a two-hour template published for 08:00 is due at 10:00, while a
    // plain copy keeps the original due date unchanged.
    copy["dueDate"] = body.has("endDate")  ? body.get("endDate")
                      : fromTemplate       ? Json(formatTime(*start + dueOffset(original)))
                                           : original.get("dueDate");
    copy["progressIds"] = Json::array();
    copy["archived"] = Json(false);
    copy.erase("schedule");
    Json assignments = Json::array();
    std::int64_t nextAssignment = 1;
    // Assignment ids are numbered across all orders, because deleteAssignment finds an assignment
    // by its id alone. If the highest id in use is 41, the copied assignments get 42, 43 and so
    // on.
    for (const auto& order : ctx.store.list("orders"))
        for (const auto& a : order.get("orderInstructionAssignments").items())
            nextAssignment = std::max(nextAssignment, a.get("id").asInt() + 1);
    // `a` is a value copy, so the new ids do not touch the assignments of the original.
    for (auto a : original.get("orderInstructionAssignments").items()) {
        a["id"] = Json(nextAssignment++);
        // The flag can just be switched on: when it is false or missing, each assignment keeps its
        // own setting.
        if (body.get("useLatestInstruction").asBool()) a["useLatestInstruction"] = Json(true);
        assignments.push(a);
    }
    copy["orderInstructionAssignments"] = assignments;
    stamp(ctx.store, copy, true);
    ctx.store.list("orders").push_back(copy);
    ctx.send(orderRecord(ctx.store, copy), 201);
}

// Makes each position equal to the index in the list, counted from 0. Call it after every
// insertion or removal.
void renumber(Json& order) {
    std::int64_t position = 0;
    for (auto& a : order["orderInstructionAssignments"].items()) a["position"] = Json(position++);
}

void addInstruction(Ctx& ctx) {
    Json& order = orderOr404(ctx.store, ctx.id(0));
    std::int64_t instructionId = ctx.id(1);
    const Json& instruction = instructionOr404(ctx.store, instructionId);
    requireInEdit(order, "Adding an instruction");
    Json body = ctx.objectBody();
    bool latest = body.has("useLatestInstruction") ? body.get("useLatestInstruction").asBool() : true;
    // A version that is not active may be named if the assignment follows the latest version,
    // provided the loop below finds an active version with the same baseInstructionId. With
    // version 11 active and 12 not, adding 12 works with useLatestInstruction true and fails with
    // 1305 when it is false.
    if (instruction.get("state").asString() != "active" && !latest)
        badRequest("Only published (active) instruction versions can be added to an order", 1305);
    bool published = instruction.get("state").asString() == "active";
    for (const auto& other : ctx.store.list("instructions"))
        if (other.get("baseInstructionId") == instruction.get("baseInstructionId") && other.get("state").asString() == "active")
            published = true;
    if (!published) badRequest("The instruction has no published (active) version yet", 1305);
    // A missing quantity means 1, while the fallback 0 makes a value that is not a number fail the
    // check below. The position uses -1 in the same way.
    std::int64_t quantity = body.has("quantity") ? body.get("quantity").asInt(0) : 1;
    if (quantity < 1) badRequest("quantity must be 1 or more");
    auto& assignments = order["orderInstructionAssignments"];
    std::int64_t count = std::int64_t(assignments.items().size());
    std::int64_t position = body.has("position") ? body.get("position").asInt(-1) : count;
    // A position equal to the count is allowed and appends. With three assignments, 0 to 3 are
    // accepted.
    if (position < 0 || position > count) badRequest("position must be between 0 and " + std::to_string(count));
    if (body.has("subAssigneeId") && !ctx.store.byId("users", body.get("subAssigneeId").asInt()))
        notFound("User", body.get("subAssigneeId").asInt());
    std::int64_t nextAssignment = 1;
    for (const auto& other : ctx.store.list("orders"))
        for (const auto& a : other.get("orderInstructionAssignments").items())
            nextAssignment = std::max(nextAssignment, a.get("id").asInt() + 1);
    Json assignment = Json::object();
    assignment["id"] = Json(nextAssignment);
    assignment["position"] = Json(position);
    assignment["quantity"] = Json(quantity);
    assignment["subAssigneeId"] = body.has("subAssigneeId") ? body.get("subAssigneeId") : Json();
    assignment["baseInstructionId"] = instruction.get("baseInstructionId");
    // Stores the version named in the request, also when useLatestInstruction is true.
    assignment["instructionId"] = instruction.get("id");
    assignment["useLatestInstruction"] = Json(latest);
    // Later assignments move back by one, and renumber then corrects their positions: inserting X
    // at 1 into A, B gives A 0, X 1, B 2. The local `assignment` already holds its final position,
    // so it can be sent as it is.
    assignments.items().insert(assignments.items().begin() + position, assignment);
    renumber(order);
    stamp(ctx.store, order, false);
    ctx.send(assignmentRecord(ctx.store, assignment));
}

void removeProgresses(Ctx& ctx) {
    Json& order = orderOr404(ctx.store, ctx.id());
    Json body = ctx.body();
    if (!body.isArray()) badRequest("The body must be a list of {\"progressId\", \"archived\"}");
    // The whole list is checked before anything is changed, so one foreign progress id leaves the
    // order and all progresses as they were.
    for (const auto& item : body.items()) {
        std::int64_t id = item.get("progressId").asInt(-1);
        if (!containsId(order.get("progressIds"), id))
            badRequest("Progress " + std::to_string(id) + " does not belong to order " + std::to_string(order.get("id").asInt()));
    }
    for (const auto& item : body.items()) {
        std::int64_t id = item.get("progressId").asInt();
        removeId(order["progressIds"], id);
        // The id is taken off the order even if no such progress is stored. A stored one loses its
        // link to the order but is kept.
        if (Json* progress = ctx.store.byId("progresses", id)) {
            (*progress)["orderId"] = Json();
            // False or missing leaves the archived flag of the progress alone; it does not bring
            // an archived one back.
            if (item.get("archived").asBool()) (*progress)["archived"] = Json(true);
        }
    }
    ctx.noContent();
}

void listScheduled(Ctx& ctx) {
    auto start = timeRange(ctx, "startDate");
    auto due = timeRange(ctx, "dueDate");
    // Dates are computed from the templates on each request, so the client has to name the period
    // it is interested in.
    if (!start && !due) badRequest("Scheduled orders need a startDate or dueDate time range");
    Json out = Json::array();
    for (const auto& tmpl : ctx.store.list("orders")) {
        if (tmpl.get("state").asString() != "template" || tmpl.get("archived").asBool()) continue;
        Json filterView = tmpl;
        // Looks at up to 520 dates per template, counted from its own start and not from today. At
        // 7 days apart, the last lies 3,633 days after the first.
        for (auto at : occurrences(tmpl, 520)) {
            // Each date is turned into an order-like copy of the template, so that the shared
            // filters and orderRecord can treat it like a stored order. Nothing is written back to
            // the store.
            Json occurrence = tmpl;
            occurrence["templateId"] = tmpl.get("id");
            occurrence["startDate"] = Json(formatTime(at));
            occurrence["dueDate"] = Json(formatTime(at + dueOffset(tmpl)));
            occurrence["progressIds"] = Json::array();
            if (start && !start->contains(occurrence.get("startDate"))) continue;
            if (due && !due->contains(occurrence.get("dueDate"))) continue;
            if (!passesOrderFilters(ctx, occurrence)) continue;
            out.push(orderRecord(ctx.store, occurrence, true));
            if (out.items().size() >= 500) break;
        }
    }
    ctx.send(out);
}

void deleteAssignment(Ctx& ctx) {
    std::int64_t id = ctx.id();
    // The request names no order, so the owner is found by searching them all. Ids are unique
    // across orders, which is why the search can stop at the first match.
    for (auto& order : ctx.store.list("orders")) {
        auto& items = order["orderInstructionAssignments"].items();
        auto found = std::find_if(items.begin(), items.end(), [&](const Json& a) { return a.get("id").asInt() == id; });
        if (found == items.end()) continue;
        const std::string& state = order.get("state").asString();
        // Wider than the rule for adding: "not-started" orders and templates may lose instructions
        // too, whereas addInstruction insists on "in-edit".
        if (state != "in-edit" && state != "not-started" && state != "template")
            badRequest("Instructions can only be removed from orders that have not started; order " +
                           std::to_string(order.get("id").asInt()) + " is \"" + state + "\"",
                       1306);
        items.erase(found);
        renumber(order);
        return ctx.noContent();
    }
    // Reached when no order holds the id, since a match either returns or ends in an error.
    notFound("Order instruction assignment", id);
}

Json taskRecord(Store& store, const Json& stored) {
    Json out = shape(stored, kTask);
    fillUserNames(store, out);
    return out;
}

}  // namespace

// Connects the handlers above to their paths. In a path with two {id} parts, ctx.id(0) is the
// first and ctx.id(1) the second, as addInstruction uses them.
void registerOrderRoutes(Router& router) {
    router.add("GET", "api/order", listOrders);
    router.add("POST", "api/order", createOrder);
    router.add("GET", "api/order/scheduled", listScheduled);
    router.add("GET", "api/order/{id}", [](Ctx& ctx) { ctx.send(orderRecord(ctx.store, orderOr404(ctx.store, ctx.id()))); });
    router.add("PATCH", "api/order/{id}", patchOrder);
    router.add("DELETE", "api/order/{id}", [](Ctx& ctx) {
        std::int64_t id = ctx.id();
        const Json& order = orderOr404(ctx.store, id);
        // Progresses point back to their order through orderId, so they have to be detached with
        // the progress route before the order can go.
        if (!order.get("progressIds").items().empty())
            badRequest("Orders with progresses cannot be deleted; remove the progresses first", 1307);
        // Compares with the separate `id` and not with `order`, which refers to an element of the
        // very list being changed.
        std::erase_if(ctx.store.list("orders"), [&](const Json& o) { return o.get("id").asInt() == id; });
        ctx.noContent();
    });
    router.add("POST", "api/order/{id}/copy", copyOrder);
    router.add("PUT", "api/order/{id}/instruction/{id}", addInstruction);
    router.add("PATCH", "api/order/{id}/variables", [](Ctx& ctx) {
        Json& order = orderOr404(ctx.store, ctx.id());
        requireInEdit(order, "Setting variables");
        Json body = ctx.body();
        if (!body.isObject()) badRequest("Order variables must be a JSON object");
        // Replaces the whole set of variables; those missing from the body are gone afterwards.
        order["variables"] = body;
        stamp(ctx.store, order, false);
        ctx.noContent();
    });
    router.add("GET", "api/order/{id}/external-classifier-entry", [](Ctx& ctx) {
        ctx.send(attachedEntries(ctx.store, orderOr404(ctx.store, ctx.id())));
    });
    router.add("DELETE", "api/order/{id}/progress", removeProgresses);
    router.add("DELETE", "api/order-instruction-assignment/{id}", deleteAssignment);

    router.add("GET", "api/task", [](Ctx& ctx) {
        std::vector<std::string> states = ctx.queryAll("states");
        auto created = timeRange(ctx, "createdAt");
        auto due = timeRange(ctx, "dueDate");
        std::vector<Json> records;
        for (const auto& task : ctx.store.list("tasks")) {
            // Without a states filter, tasks in every state are listed, unlike orders. An unknown
            // state is not refused here; it simply matches nothing.
            if (!states.empty() && !oneOf(task.get("state").asString(), states)) continue;
            if (created && !created->contains(task.get("createdAt"))) continue;
            if (due && !due->contains(task.get("dueDate"))) continue;
            records.push_back(taskRecord(ctx.store, task));
        }
        ctx.send(page(ctx, records, 100));
    });
    router.add("GET", "api/task/{id}", [](Ctx& ctx) {
        const Json* task = ctx.store.byId("tasks", ctx.id());
        if (!task) notFound("Task", ctx.id());
        Json out = taskRecord(ctx.store, *task);
        // The attached entries are added for a single task; the listing above leaves them out.
        out["externalClassifierEntries"] = attachedEntries(ctx.store, *task);
        ctx.send(out);
    });
}

}  // namespace standin
