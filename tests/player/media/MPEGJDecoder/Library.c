/* The exports of an MPEG-J library. What it does is up to the test, which supplies the functions. */

#include "lumisto/mpegj.h"

static const MPJTerminal* g_functions;
static const MPJStatus* g_results;

/* `results` are those of the two exchanges. */
void SetBehaviour(const MPJTerminal* functions, const MPJStatus results[2])
{
    g_functions = functions;
    g_results = results;
}

void CreateInstance(void) {}

MPJStatus MPJSetTerminalDispatchTable(MPJTerminalDispatchTable* table, int32_t version)
{
    *table = g_functions->terminal;
    return version == 1 ? g_results[0] : kMPJFailed;
}

MPJStatus MPJSetSceneDispatchTable(MPJSceneDispatchTable* table, int32_t version)
{
    table->sceneEventNotification = g_functions->scene.sceneEventNotification;
    table->eventOutNotification = g_functions->scene.eventOutNotification;
    table->getNewFieldValue = g_functions->scene.getNewFieldValue;
    return version == 1 && table->findNode ? g_results[1] : kMPJFailed;
}
