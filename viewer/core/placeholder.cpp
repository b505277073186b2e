// placeholder until the viewer core lands
