// The routing law: how the played bus is seated against the automatic field and the frozen
// layers. Pure: the engine applies the targets to fieldGate/shimmerGate, playGain and liveBus.

function fieldTarget({ balance, playMode, freezeMonitor, capture }) {
  if (playMode !== 'field') return 0;
  if (freezeMonitor === 'frozen' && capture && capture.source === 'played') return 0;
  return balance < 0 ? 1 + balance : 1;
}

function playedTarget({ balance, playLevel }) {
  return playLevel * (balance > 0 ? 1 - balance : 1);
}

function liveTarget({ freezeMonitor, layerCount, capture }) {
  return freezeMonitor === 'frozen' && layerCount > 0 && !capture ? 0 : 1;
}

export function routingTargets(state) {
  return { field: fieldTarget(state), played: playedTarget(state), live: liveTarget(state) };
}

export function routingStateOf(engine) {
  return {
    balance: engine.balance,
    playMode: engine.playMode,
    playLevel: engine.playLevel,
    freezeMonitor: engine.freezeMonitor,
    layerCount: engine._layers ? engine._layers.length : 0,
    capture: engine._capture || null,
  };
}
