#pragma once
// What a world object leaves behind when it goes: the run-time lists that name
// it and the task parameters, dependencies and actions of other objects that
// point at it. A node forgets itself from its destructor, so that every way of
// deleting one (the editor's deletes, a world replaced, generated objects
// cleared, a game's extra copy) leaves no pointer to freed memory. The world
// save reports the references a delete dropped and drops those to objects
// that are not in the world it writes.
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

class CChunkWriter;
class CObjectNode;
class CTaskItem;
class CTaskList;
class CWorldObject;

// Takes `node` out of every run-time list and, unless the whole world is being
// cleared, out of every task list, recording what it dropped there.
void ForgetWorldObject(CWorldObject* node);

// Many objects going at once (a delete of a selection or a group, the paste buffer emptied):
// while one of these lives, the searches that each object's end makes of the lists as long as
// the world (every task list, the node list) wait, and the outermost one's end makes them once
// for all the objects gone. No node may be made meanwhile: it could take a gone one's memory.
class CForgetTogether
{
public:
    CForgetTogether();
    ~CForgetTogether();
    CForgetTogether(const CForgetTogether&) = delete;
    CForgetTogether& operator=(const CForgetTogether&) = delete;
};

// A reference a delete took out of a task list: whose task, which task
// (`task "Name"` or "a dependency"), and the name of the object it pointed at.
struct SDroppedReference
{
    std::string owner;
    std::string task;
    std::string object;
};

// The name an object goes by in the editor: its own, else its definition's.
std::string ObjectDisplayName(const CWorldObject* node);

// The save of a world: the objects it writes (after they are numbered), so that
// a task that names any other object writes no number for it.
void BeginReferenceCheck(CWorldObject* worldRoot);
void EndReferenceCheck();
// The owner of the task lists written next (for the log).
void SetReferenceOwner(const std::string& owner);
void SetReferenceTask(const CTaskItem* item);
// False, with a log line naming the task, for an object that is not in the
// world being saved: its task lists then write no number for it.
bool SavedWorldHolds(const CWorldObject* object);

// The places of one task parameter or dependency that name placed objects or definitions,
// and which task it is (`task "Name"` or "a dependency"). While `pending` is set, numbers
// from a file stand in for them.
struct STaskReferences
{
    std::string task;
    std::vector<CWorldObject**> objects;
    std::vector<CObjectNode**> items;
    bool* pending = nullptr;
};

// Every parameter and dependency of the list and of the lists below it that can name an
// object or a definition, in the list's order.
void ForEachTaskReference(CTaskList* list, const std::function<void(STaskReferences&)>& visit);

// The own task lists of the editor's world: of the placed objects (and of the paste buffer, the
// preview and the macros) with the node that owns each, and of the definitions (node null).
void ForEachOwnTaskList(
    const std::function<void(CTaskList*, const std::string& owner, CWorldObject* node)>& visit);

// The tasks that name a key of `moved` name its value instead: an object cut and pasted again
// is the same object to the tasks that named it. Lists owned by nodes below `keepBelow` (when
// given) keep theirs.
void MoveTaskReferences(const std::unordered_map<const CWorldObject*, CWorldObject*>& moved,
                        const CWorldObject* keepBelow = nullptr);
