// Impulses of the recorded rooms. Placeholder until the room assets land: no room loads.
export async function loadRoomImpulse(_ctx, id) { throw new Error(`room "${id}" is not available`); }
